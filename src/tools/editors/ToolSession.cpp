/*
 * Looks up the map and cell of the own character for the GM tools, going from the manager to the
 * session and from there to the player.
 */
#include "ToolSession.h"

#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "world/spaces/TilePosition.h"

namespace Corvanth
{

bool GetOwnPosition(GuiManager* manager, ToolPosition& position)
{
    position = ToolPosition{};
    ClientGameSession* session = GetClientGameSession(manager);
    Model::Player* player = session != nullptr ? session->FindPlayer() : nullptr;
    std::int32_t map = -1;
    // A player found implies a session, so session needs no null check of its own here.
    if (player == nullptr || !session->GetCurrentMap(map) || map < 0)
        return false;
    const TilePosition& tile = player->GetCurrentTile();
    position.map = map;
    position.x = tile.x;
    position.y = tile.y;
    position.z = tile.z;
    return true;
}

} // namespace Corvanth
