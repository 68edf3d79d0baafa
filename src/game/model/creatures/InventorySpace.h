#pragma once
// The space of a creature's inventory: a grid of blank cells from (0, 0). Its type is what
// matters: requests ask whether an item lies in an inventory by it. Collectable; main thread only.

#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"

namespace Corvanth::Model
{

class InventorySpace : public GridSpace
{
public:
    explicit InventorySpace(const TileRectangle& cells);

    // The creature that made the space, or null.
    GCObject* GetOwner() const { return m_owner; }
    void SetOwner(GCObject* owner) { m_owner = owner; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.InventorySpace"; }
    std::size_t GetSize() const override { return sizeof(InventorySpace); }

protected:
    ~InventorySpace() override = default;

private:
    GCObject* m_owner = nullptr;
};

// By the run-time type; false for null.
bool IsInventorySpace(const SpriteLocation* space);

} // namespace Corvanth::Model
