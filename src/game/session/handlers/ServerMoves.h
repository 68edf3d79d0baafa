#pragma once
// How the update handlers move sprites to the tiles the server names. Main thread only.

#include "world/spaces/TilePosition.h"

#include <cstdint>

namespace Corvanth
{

class SpriteLocation;

namespace Model
{
class Creature;
} // namespace Model

// A creature farther than 15 tiles from the server's tile jumps there instead of walking.
constexpr std::int32_t kJumpDistanceSquared = 225;

// dx² + dy² + dz².
std::int32_t TileDistanceSquared(const TilePosition& a, const TilePosition& b);

// The server's tile becomes the creature's target (with jump it is placed there at once), and a
// move-to toward the tile replaces what the creature has queued, so that a near creature walks
// there (after a jump the move-to ends at once).
void MoveToServerTile(Model::Creature* creature, const TilePosition& tile, SpriteLocation* space, bool jump);

} // namespace Corvanth
