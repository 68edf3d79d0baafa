/*
 * Applies looks sent in the old record format to a creature's stored data and equipment slots. The
 * colorization fields become one colour matrix saved as text, and old object numbers become item
 * sprites placed in named slots. Both functions compare with what is already there first, so a
 * repeated record changes nothing. The removal function undoes the work for display creatures by
 * taking the creature and its worn sprites out of the manager.
 */
#include "game/session/handlers/LegacyAppearance.h"

#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/catalog/LegacyItems.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/EquipmentSlotSpace.h"
#include "game/model/items/ItemData.h"
#include "net/wire/ipacket.h"
#include "platform/color/ColorEffect.h"
#include "platform/color/ColorMatrix.h"
#include "world/sprites/Object.h"
#include "world/sprites/SpriteManager.h"

#include <cstdio>
#include <exception>
#include <vector>

namespace Corvanth
{

namespace
{

// A colour byte of 128 is a factor of 1, and so is a saturation or value of 1000.
constexpr std::uint32_t kNeutralChannel = 128;
constexpr std::uint32_t kNeutralFactor = 1000;

} // namespace

// Sets changed to true but never to false, so the caller must initialise it and may gather several
// changes in one flag.
void ReadColorizationParts(bool& changed, ipacket& packet, Model::Creature* creature)
{
    const std::uint32_t red = packet.ReadByte();
    const std::uint32_t green = packet.ReadByte();
    const std::uint32_t blue = packet.ReadByte();
    const std::uint32_t hue = packet.ReadMedium();
    const std::uint32_t saturation = packet.ReadShort();
    const std::uint32_t value = packet.ReadShort();
    // Tested only after the six fields are read, so that the packet stands at the next field even
    // without a creature.
    if (creature == nullptr)
        return;
    StorageObject* storage = creature->GetStorageObject();
    if (red == kNeutralChannel && green == kNeutralChannel && blue == kNeutralChannel && hue == 0 &&
        saturation == kNeutralFactor && value == kNeutralFactor)
    {
        // Only a tint of the creature's own counts as a change; removing one that was not there
        // must not report any.
        if (storage->HasOwnString("Colorization"))
            changed = true;
        storage->RemoveString("Colorization");
        return;
    }
    // Red 192 gives a factor of 1.5 and red 64 gives 0.5. Below, a hue of 90000 is a turn of 90
    // degrees.
    const Matrix4 scale =
        ColorMatrix::ScaleForContext(static_cast<float>(red) / 128.0f, static_cast<float>(green) / 128.0f,
                                     static_cast<float>(blue) / 128.0f);
    const Matrix4 shift =
        ColorMatrix::Hsv(static_cast<float>(hue) / 1000.0f, static_cast<float>(saturation) / 1000.0f,
                         static_cast<float>(value) / 1000.0f);
    // The scale acts on the colour first, then the hue shift.
    Matrix4 tint;
    Matrix4Multiply(tint, scale, shift);
    std::string text;
    ColorEffect::DescribeForContext(text, tint);
    // The stored form is text, so equal tints are recognised by comparing their descriptions.
    if (storage->GetString("Colorization") == text)
        return;
    changed = true;
    storage->SetString("Colorization", text);
}

void SetLegacySlot(SpriteManager* sprites, Model::Creature* creature, const std::string& slotName,
                   std::int32_t objectNumber)
{
    Model::EquipmentSlotSpace* slot = creature->FindEquipmentSlot(slotName);
    // The template decides the slots; one that it lacks has nowhere to show the item.
    if (slot == nullptr)
    {
        if (objectNumber != 0)
            std::fprintf(stderr, "game session: creature %d has no slot \"%s\"; object %d is not shown.\n",
                         creature->GetId(), slotName.c_str(), objectNumber);
        return;
    }
    auto* shown = dynamic_cast<Object*>(slot->GetSingleObject());
    auto* item = shown != nullptr ? dynamic_cast<Model::ItemData*>(shown->GetItemData()) : nullptr;
    const bool valid = item != nullptr && item->IsValid();
    // Nothing valid is shown and nothing is wanted, so the slot is left alone.
    if (!valid && objectNumber == 0)
        return;
    if (valid && objectNumber != 0)
    {
        // An item made from an old object has that object's template as its storage parent. If the
        // parent's name is the path for the wanted number, the right item is already worn and its
        // sprite is kept.
        StorageObject* parent = item->GetStorageObject()->GetParent();
        if (parent != nullptr && parent->GetName() == Model::ObjectDataPath(objectNumber))
            return;
    }
    Model::ItemData* next = nullptr;
    if (objectNumber != 0)
        try
        {
            // The new item is made before the slot is touched, so a failure here leaves the old
            // content in place. For object number 0 this step is skipped and next stays null.
            next = Model::ItemData::CreateFromLegacy(sprites->GetObjectStorage(), objectNumber);
        }
        catch (const std::exception& error)
        {
            std::fprintf(stderr, "game session: object %d for slot \"%s\" cannot be made: %s\n", objectNumber,
                         slotName.c_str(), error.what());
            return;
        }
    Object* sprite = Model::CreateObjectSprite(sprites, next);
    if (sprite != nullptr)
        sprite->UpdateFromItemData();
    slot->SetSingleObject(sprite);
}

void RemoveAppearanceCreature(SpriteManager* sprites, Model::Creature* creature)
{
    // The Contains test makes a second call for the same creature harmless.
    if (sprites == nullptr || creature == nullptr || !sprites->Contains(creature))
        return;
    // The creature lets go of its slots when it leaves, so the worn items are gathered first.
    std::vector<Sprite*> worn;
    for (const auto& [name, slot] : creature->GetEquipmentSlots())
        if (Sprite* item = slot->GetSingleObject(); item != nullptr)
            worn.push_back(item);
    sprites->Remove(creature);
    for (Sprite* item : worn)
        if (sprites->Contains(item))
            sprites->Remove(item);
}

} // namespace Corvanth
