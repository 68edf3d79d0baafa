/*
 * Translates the places of item objects into the byte codes used in requests, and puts items into
 * grid cells. Inventory cells, container cells and equipment slots have separate numberings, so a
 * code means nothing without knowing which function made it. SetCellItem works the other way,
 * making the sprite at a cell match given item data.
 */
#include "ItemCells.h"

#include "game/model/catalog/LegacyItems.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/session/world/SessionSprites.h"
#include "game/model/items/ItemData.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/TilePosition.h"
#include "world/sprites/Object.h"

#include <array>

namespace Corvanth
{
namespace
{

struct SlotCode
{
    const char* name;
    std::uint8_t code;
};

// Searched in this order for every controlled creature.
constexpr std::array<SlotCode, 12> kSlotCodes = {{{"Helmet", 0},
                                                  {"Weapon", 1},
                                                  {"Armor", 2},
                                                  {"Shield", 3},
                                                  {"Ring 1", 4},
                                                  {"Gloves", 5},
                                                  {"Ring 2", 6},
                                                  {"Boots", 7},
                                                  {"Cape", 8},
                                                  {"Greaves", 9},
                                                  {"Amulet", 10},
                                                  {"Quiver", 250}}};

} // namespace

std::uint8_t ItemCells::InventoryCode(const TilePosition& cell)
{
    // Counting from 1 leaves 0 free for no item: cell (0, 0) gives 1 and cell (3, 2) gives 3 + 10
    // + 1 = 14. The byte holds rows up to y = 50.
    return static_cast<std::uint8_t>(cell.x + kInventoryColumns * cell.y + 1);
}

std::uint8_t ItemCells::InventoryCodeOf(const Object* object)
{
    return IsInInventory(object) ? InventoryCode(object->GetCurrentTile()) : 0;
}

std::uint8_t ItemCells::ContainerCode(const TilePosition& cell)
{
    // Counts from 0, unlike the inventory: cell (1, 2) gives 9 here but 12 from InventoryCode.
    return static_cast<std::uint8_t>(kContainerColumns * cell.y + cell.x);
}

std::uint8_t ItemCells::EquipmentCodeOf(const SessionSprites& sprites, const Object* object)
{
    // Without this exit, null would match the first slot lookup that returns null.
    if (object == nullptr)
        return kNotWorn;
    for (Sprite* sprite : sprites.GetControlledSprites())
    {
        const auto* creature = dynamic_cast<const Model::Creature*>(sprite);
        if (creature == nullptr)
            continue;
        for (const SlotCode& slot : kSlotCodes)
            if (creature->GetEquippedObject(slot.name) == object)
                return slot.code;
    }
    return kNotWorn;
}

bool ItemCells::IsInInventory(const Object* object)
{
    return object != nullptr && Model::IsInventorySpace(object->GetSpace());
}

void ItemCells::SetCellItem(SessionSprites& sprites, GridSpace* space, const TilePosition& cell,
                            Model::ItemData* item)
{
    // A sprite there that is not an Object casts to null and counts as no object.
    auto* shown = dynamic_cast<Object*>(GridSpace::FindSpriteAt(space, "Object", cell));
    if (item == nullptr)
    {
        if (shown != nullptr)
            sprites.Remove(shown);
        return;
    }
    if (shown == nullptr)
    {
        shown = Model::CreateObjectSprite(&sprites, item);
        // Placed there and aimed there: an object glides towards its target cell, which would
        // otherwise stay the first cell and draw every item of the grid into it.
        shown->MoveTo(cell, space, MoveMode::Target, true);
    }
    // New and reused objects both pass here; the data is set first because the update works from
    // it.
    shown->SetItemData(item);
    shown->UpdateFromItemData();
}

} // namespace Corvanth
