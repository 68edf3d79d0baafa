/*
 * Ties a quick-access entry to one item object in the world and answers for its sounds, use
 * request and sprite from that object's current item data. Two events of the object drive it: a
 * property change only tells listeners to redraw, while new item data is first handed to the base
 * class and then announced. Sound texts are read afresh at each call, so they follow a change of
 * item data.
 */
#include "game/view/controls/ObjectQuickAccessItem.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/items/ItemData.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/OwnPlayerText.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "world/sprites/Object.h"

namespace Corvanth
{

namespace
{

// Null for a null object, and also when its data is of another kind, since the cast then fails.
Model::ItemData* ItemDataOf(const Object* object)
{
    return object ? dynamic_cast<Model::ItemData*>(object->GetItemData()) : nullptr;
}

// The creature that owns the space: a creature makes its inventory and its equipment slots.
Model::Creature* OwningCreature(const SpriteLocation* space)
{
    if (auto* slot = dynamic_cast<const Model::EquipmentSlotSpace*>(space))
        return dynamic_cast<Model::Creature*>(slot->GetOwner());
    if (auto* inventory = dynamic_cast<const Model::InventorySpace*>(space))
        return dynamic_cast<Model::Creature*>(inventory->GetOwner());
    // A null space fails both casts and ends here too.
    return nullptr;
}

// Called while the base constructor's arguments are evaluated, so a null object throws before the
// subscriptions use it.
Object* CheckedObject(Object* object)
{
    if (!object)
        ThrowNullPointerException("##object");
    return object;
}

} // namespace

ObjectQuickAccessItem::ObjectQuickAccessItem(GuiManager* manager, Object* object)
    : ItemQuickAccessItem(manager, ItemDataOf(CheckedObject(object))), m_object(object)
{
    m_object->PropertyChanged().Subscribe<&ObjectQuickAccessItem::OnObjectChanged>(this);
    m_object->ItemChanged().Subscribe<&ObjectQuickAccessItem::OnItemDataChanged>(this);
    SetItemData(ItemDataOf(m_object));
    RaiseChanged();
}

std::string ObjectQuickAccessItem::GetItemText(std::string_view key) const
{
    Model::ItemData* item = ItemDataOf(m_object);
    if (!item || !item->GetStorageObject())
        return std::string();
    return std::string(item->GetStorageObject()->GetString(key));
}

std::string ObjectQuickAccessItem::GetDropSound(Element* dropTarget)
{
    // A null target fails both casts and gets the release sound.
    if (dynamic_cast<Desktop*>(dropTarget))
        return std::string();
    if (dynamic_cast<EquipmentSlotArea*>(dropTarget))
        return GetUseSound();
    return GetItemText("Sound (release)");
}

std::string ObjectQuickAccessItem::GetGrabSound()
{
    return GetItemText("Sound (grab)");
}

std::string ObjectQuickAccessItem::GetUseSound()
{
    return GetItemText("Sound (use)");
}

void ObjectQuickAccessItem::Use()
{
    if (!ItemDataOf(m_object))
        return;
    ClientGameSession* session = GetClientGameSession(GetManager());
    // The sound starts first and does not wait for the outcome of the request.
    const std::string sound = GetUseSound();
    if (!sound.empty())
        GetManager()->PlaySound(sound);
    SendItemUse(session, m_object);
}

std::string ObjectQuickAccessItem::GetWearerSex()
{
    // An item outside any creature's inventory or slots falls through to the base answer.
    if (ItemDataOf(m_object))
        if (Model::Creature* creature = OwningCreature(m_object->GetSpace()))
            return std::string(creature->GetStorageObject()->GetString("Sex"));
    return ItemQuickAccessItem::GetWearerSex();
}

Sprite* ObjectQuickAccessItem::GetSprite()
{
    return m_object;
}

const Sprite* ObjectQuickAccessItem::GetSpriteConst() const
{
    return m_object;
}

void ObjectQuickAccessItem::OnObjectChanged(EventArgs&)
{
    // The zones showing the item make its picture anew.
    RaiseChanged();
}

void ObjectQuickAccessItem::OnItemDataChanged()
{
    // The base class must hold the new data before the change is raised, as listeners may read it
    // at once.
    SetItemData(ItemDataOf(m_object));
    RaiseChanged();
}

void ObjectQuickAccessItem::Trace()
{
    ItemQuickAccessItem::Trace();
    GC::AddRoot(m_object);
}

Object* AsObject(QuickAccessItem* item)
{
    // QuickAccessItem and SpriteSource are separate bases, so this casts across the object; a null
    // item stays null.
    auto* source = dynamic_cast<SpriteSource*>(item);
    return source ? dynamic_cast<Object*>(source->GetSprite()) : nullptr;
}

const Object* AsObjectConst(const QuickAccessItem* item)
{
    auto* source = dynamic_cast<const SpriteSource*>(item);
    return source ? dynamic_cast<const Object*>(source->GetSpriteConst()) : nullptr;
}

} // namespace Corvanth
