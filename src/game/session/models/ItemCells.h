#pragma once
// How the window models name an item object's place on the wire: its inventory cell code
// (x + 5 y + 1, 0 for no item), its container cell (4 y + x) and the code of the equipment slot
// that wears it (255 when no controlled creature wears it). Main thread only.

#include <cstdint>

namespace Corvanth
{

class GridSpace;
class Object;
class SpriteLocation;
class SessionSprites;
struct TilePosition;

namespace Model
{
class ItemData;
}

class ItemCells
{
public:
    static constexpr std::int32_t kInventoryColumns = 5;
    static constexpr std::int32_t kContainerColumns = 4;
    static constexpr std::uint8_t kNotWorn = 255;

    ItemCells() = delete;

    // The code of a cell of the inventory grid.
    static std::uint8_t InventoryCode(const TilePosition& cell);
    // The code of the object's cell when it lies in an inventory, else 0 (also for null).
    static std::uint8_t InventoryCodeOf(const Object* object);
    static std::uint8_t ContainerCode(const TilePosition& cell);
    // The slot code of the first controlled creature, in the manager's order, that wears the
    // object; kNotWorn when none does.
    static std::uint8_t EquipmentCodeOf(const SessionSprites& sprites, const Object* object);

    static bool IsInInventory(const Object* object);

    // Makes the cell hold an object of the item (the one already there, or a new one registered
    // with the manager), or removes any object at the cell when the item is null.
    static void SetCellItem(SessionSprites& sprites, GridSpace* space, const TilePosition& cell,
                            Model::ItemData* item);
};

} // namespace Corvanth
