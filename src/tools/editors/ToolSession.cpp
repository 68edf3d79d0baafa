#include "ToolSession.h"

#include "client/GuiNamedObjects.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "net/stages/NetService.h"
#include "world/spaces/TilePosition.h"

namespace Corvanth
{

ClientGameSession* GetGameSession(GuiManager* manager)
{
    NetService* service = manager != nullptr ? GetNetService(manager) : nullptr;
    return service != nullptr ? dynamic_cast<ClientGameSession*>(service->FindGameSession()) : nullptr;
}

bool GetOwnPosition(GuiManager* manager, ToolPosition& position)
{
    position = ToolPosition{};
    ClientGameSession* session = GetGameSession(manager);
    Model::Player* player = session != nullptr ? session->FindPlayer() : nullptr;
    std::int32_t map = -1;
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
