/*
 * Runs one open inventory form: the item area, the portrait with its equipment slots, and the
 * drops made on both. Each form update calls Refresh, which looks up the selected creature, points
 * the item area at its inventory and, if the creature changed, moves the subscriptions through
 * Watch. Events of the creature, its slots and the items in them set a stale flag, so the next
 * Refresh updates the portrait once, however many events came in. Closing the form drops the
 * subscriptions.
 */
#include "InventoryForm.h"

#include "DropQuantityForm.h"
#include "InventoryWindow.h"
#include "client/forms/FetchControl.h"
#include "client/forms/SelectedCreature.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/session/models/ItemMover.h"
#include "game/view/controls/ItemAreaKinds.h"
#include "game/view/controls/ItemDropEventArgs.h"
#include "game/view/controls/PortraitView.h"
#include "gui/controls/Button.h"
#include "gui/controls/Form.h"
#include "gui/controls/PortraitViewContainer.h"
#include "net/session/GameSession.h"
#include "world/spaces/MapSprites.h"
#include "world/sprites/Object.h"
#include "world/sprites/ObservableList.h"

#include <algorithm>
#include <string>

namespace Corvanth
{

InventoryForm::InventoryForm(const ElementKeyMap& keys, std::string_view layoutPath, GameSession* session,
                             InventoryWindow* owner)
    : WindowController(keys), m_session(session), m_owner(owner)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
    if (owner == nullptr)
        ThrowNullPointerException("owner");
    m_form = FetchControl<Form>(keys, layoutPath, "Form");
    // The button and area handlers hold this controller only weakly, so the form's tag is what
    // keeps it alive after construction.
    AnchorToForm(m_form, this);
    owner->SetForm(m_form);

    FetchControl<Button>(keys, layoutPath, "Close")->ButtonClick().Subscribe<&InventoryForm::OnClose>(this);
    FetchControl<Button>(keys, layoutPath, "Resize")->ButtonClick().Subscribe<&InventoryForm::OnResize>(this);

    m_contents = GC::New<InventoryArea>(FetchControl<Element>(keys, layoutPath, "Inventory Contents"));
    m_contents->ItemDropped.Subscribe<&InventoryForm::OnDropRequest>(this);

    m_portrait = GC::New<PortraitView>(m_form->GetManager());
    m_portrait->ItemDropped.Subscribe<&InventoryForm::OnDropRequest>(this);
    FetchControl<Element>(keys, layoutPath, kPortraitName);
    // The map is sorted by name, so the portrait's layers exist before the slots join them.
    for (const auto& [name, element] : keys)
    {
        if (name == kPortraitName)
            m_portrait->BuildLayout(GC::New<PortraitViewContainer>(element));
        else if (name.starts_with(kSlotPrefix))
        {
            auto* slot = GC::New<EquipmentSlotArea>(element);
            slot->SetHStretch(true);
            slot->SetVStretch(true);
            // The part is named by what follows the prefix in the layout's key.
            m_portrait->AddPart(slot, name.substr(kSlotPrefix.size()));
        }
    }

    m_form->Updated().Subscribe<&InventoryForm::Refresh>(this);
    m_form->Closed().Subscribe<&InventoryForm::OnFormClosed>(this);
}

void InventoryForm::OnFormClosed()
{
    // The creature and its items can live on after the form, so their subscriptions are dropped as
    // soon as it closes.
    Watch(nullptr);
}

void InventoryForm::OnClose()
{
    m_owner->Close();
}

void InventoryForm::OnResize()
{
    m_owner->Open(!m_owner->IsExpanded());
}

void InventoryForm::Refresh()
{
    // Throws when the session has no current game view. With a view but no single selected
    // creature the result is null, which leaves the item area without a container.
    Model::Creature* creature = GetSelectedCreature(m_session);
    m_contents->SetContainer(creature != nullptr ? creature->GetInventory() : nullptr);
    // Comes before the stale test because Watch sets the flag, so a newly selected creature is
    // drawn in this same update.
    if (creature != m_watched)
        Watch(creature);
    if (!m_portraitStale)
        return;
    // Cleared before the portrait is updated, so a change reported during the update marks it
    // again for the next one.
    m_portraitStale = false;
    m_portrait->Update(creature);
}

void InventoryForm::Watch(Model::Creature* creature)
{
    // The old subscriptions must go while m_watched still names their creature. The items are
    // released from the form's own list, since the slots may hold other items by now.
    if (m_watched != nullptr)
    {
        m_watched->PropertyChanged().Unsubscribe<&InventoryForm::MarkPortraitStale>(this);
        for (const auto& [name, slot] : m_watched->GetEquipmentSlots())
            if (MapSprites* sprites = slot != nullptr ? slot->GetMapSprites() : nullptr)
            {
                sprites->SpriteAdded().Unsubscribe<&InventoryForm::OnSlotSpriteAdded>(this);
                sprites->SpriteRemoved().Unsubscribe<&InventoryForm::OnSlotSpriteRemoved>(this);
            }
        for (Object* object : m_watchedObjects)
            object->ItemChanged().Unsubscribe<&InventoryForm::MarkPortraitStale>(this);
        m_watchedObjects.clear();
    }
    m_watched = creature;
    // Set for null as well, so the portrait is updated once more when the creature goes away.
    m_portraitStale = true;
    if (creature == nullptr)
        return;
    creature->PropertyChanged().Subscribe<&InventoryForm::MarkPortraitStale>(this);
    for (const auto& [name, slot] : creature->GetEquipmentSlots())
        if (MapSprites* sprites = slot != nullptr ? slot->GetMapSprites() : nullptr)
        {
            sprites->SpriteAdded().Subscribe<&InventoryForm::OnSlotSpriteAdded>(this);
            sprites->SpriteRemoved().Subscribe<&InventoryForm::OnSlotSpriteRemoved>(this);
            // Items already in a slot raise no added event for this new subscription, so they are
            // picked up here; later ones come through OnSlotSpriteAdded.
            for (Sprite* sprite : sprites->GetAllSprites())
                WatchObject(dynamic_cast<Object*>(sprite));
        }
}

void InventoryForm::WatchObject(Object* object)
{
    // One entry and one subscription per object, so the single unsubscribe in UnwatchObject ends
    // it. A sprite that is no Object arrives as null.
    if (object == nullptr ||
        std::find(m_watchedObjects.begin(), m_watchedObjects.end(), object) != m_watchedObjects.end())
        return;
    // A slot's object takes new item data in place when the server sends the equipment again.
    object->ItemChanged().Subscribe<&InventoryForm::MarkPortraitStale>(this);
    m_watchedObjects.push_back(object);
}

void InventoryForm::UnwatchObject(Object* object)
{
    const auto found = std::find(m_watchedObjects.begin(), m_watchedObjects.end(), object);
    // This also stops a null object before it is used below, because WatchObject lets no null into
    // the list.
    if (found == m_watchedObjects.end())
        return;
    object->ItemChanged().Unsubscribe<&InventoryForm::MarkPortraitStale>(this);
    m_watchedObjects.erase(found);
}

void InventoryForm::OnSlotSpriteAdded(SpriteEventArgs& args)
{
    WatchObject(dynamic_cast<Object*>(args.GetSprite()));
    m_portraitStale = true;
}

void InventoryForm::OnSlotSpriteRemoved(SpriteEventArgs& args)
{
    // Once out of its slot, an item's later changes no longer concern the portrait; only the
    // removal itself marks it stale.
    UnwatchObject(dynamic_cast<Object*>(args.GetSprite()));
    m_portraitStale = true;
}

void InventoryForm::MarkPortraitStale()
{
    m_portraitStale = true;
}

void InventoryForm::OnDropRequest(ItemDropEventArgs& args)
{
    auto* mover = dynamic_cast<ItemMover*>(m_session->CreateEquipmentModel());
    if (mover == nullptr)
        ThrowNullPointerException("mover");
    const ItemCell& cell = args.GetCell();
    // The dialog goes under the form's parent, beside the inventory rather than inside it.
    DropQuantityForm::Open(args.GetSpace(), cell.x, cell.y, cell.z, m_form->GetParentElement(), mover,
                           args.GetItem());
}

void InventoryForm::Trace()
{
    WindowController::Trace();
    GC::AddRoot(m_form);
    GC::AddRoot(m_session);
    GC::AddRoot(m_contents);
    GC::AddRoot(m_owner);
    GC::AddRoot(m_portrait);
    GC::AddRoot(m_watched);
    // Rooting the list keeps its pointers valid until Watch or UnwatchObject unsubscribes from
    // them, even for an item nothing else holds.
    for (Object* object : m_watchedObjects)
        GC::AddRoot(object);
}

} // namespace Corvanth
