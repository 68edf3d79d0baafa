/*
 * Builds a grid space over a fixed blank tile map and recognises such spaces, derived types
 * included, by dynamic cast.
 */
#include "ContainerSpace.h"

#include "core/GC.h"
#include "world/map/TileMap.h"

namespace Corvanth::Model
{

ContainerSpace::ContainerSpace() : GridSpace(GC::New<BlankTileMap>(TileRectangle{0, 0, kColumns, kRows})) {}

bool IsContainerSpace(const SpriteLocation* space)
{
    return dynamic_cast<const ContainerSpace*>(space) != nullptr;
}

} // namespace Corvanth::Model
