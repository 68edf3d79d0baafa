/*
 * Lays an inventory grid over a blank tile map, keeps its owner reachable for the collector and
 * recognises inventory spaces by type.
 */
#include "InventorySpace.h"

#include "core/GC.h"

namespace Corvanth::Model
{

InventorySpace::InventorySpace(const TileRectangle& cells) : GridSpace(GC::New<BlankTileMap>(cells)) {}

void InventorySpace::Trace()
{
    GridSpace::Trace();
    GC::AddRoot(m_owner);
}

bool IsInventorySpace(const SpriteLocation* space)
{
    return dynamic_cast<const InventorySpace*>(space) != nullptr;
}

} // namespace Corvanth::Model
