#pragma once
// What the draw rows found under a pick rectangle: the topmost cell and, for a sprite, its
// drawable; and the floor cell of the view's level when a ground piece there was hit. A plain
// value; main thread.

#include "world/spaces/TilePosition.h"

namespace Corvanth
{

class SpriteDrawable;

struct DrawHit
{
    bool found = false;
    TilePosition cell;
    // Null when a tile was hit.
    SpriteDrawable* drawable = nullptr;
    bool floorFound = false;
    TilePosition floorCell;
};

} // namespace Corvanth
