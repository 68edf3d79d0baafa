#pragma once
// What the item areas and the equipment window ask when the player drags an item object between
// the world, the inventory, the equipment slots and an open container, drops part of a stack or
// uses an item: each gesture becomes at most one request to the server, whose update packets
// then move the objects. Main thread only.

#include "core/GCObject.h"

#include <cstdint>

namespace Corvanth
{

class Object;
class SpriteLocation;
struct TilePosition;

class ItemMover : public virtual GCObject
{
public:
    // The target cell counts only for a move inside the inventory.
    virtual void Move(Object* object, SpriteLocation* targetSpace, const TilePosition& targetCell) = 0;
    // Part of a stack, the quantity clamped to 0..8,000,000.
    virtual void MoveQuantity(Object* object, std::int64_t quantity, SpriteLocation* targetSpace) = 0;
    virtual bool CanMoveQuantity(Object* object, SpriteLocation* targetSpace) const = 0;
    virtual void Use(Object* object) = 0;

protected:
    ~ItemMover() override = default;
};

} // namespace Corvanth
