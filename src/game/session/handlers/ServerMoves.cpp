#include "game/session/handlers/ServerMoves.h"

#include "game/model/actions/ActionQueue.h"
#include "game/model/actions/MoveToAction.h"
#include "game/model/creatures/Creature.h"

namespace Corvanth
{

std::int32_t TileDistanceSquared(const TilePosition& a, const TilePosition& b)
{
    const std::int32_t dx = a.x - b.x;
    const std::int32_t dy = a.y - b.y;
    const std::int32_t dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void MoveToServerTile(Model::Creature* creature, const TilePosition& tile, SpriteLocation* space, bool jump)
{
    creature->MoveTo(tile, space, MoveMode::Target, jump);
    // Walk straight when no route is found, search briefly, and let sprites block.
    creature->GetActionQueue()->ReplaceSubActions(Model::CreateMoveToAction(tile, space, true, true, true));
}

} // namespace Corvanth
