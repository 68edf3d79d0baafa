/*
 * Finds the running game session through the GUI manager's named objects and reads the own
 * player's data from it. Each lookup builds on the one before, and a gap at any step gives null or
 * an empty text. The use request takes its session from the caller.
 */
#include "game/view/controls/OwnPlayerText.h"

#include "data/storage/StorageObject.h"
#include "game/model/creatures/InventorySpace.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "gui/GuiManager.h"
#include "net/session/GameSession.h"
#include "net/wire/GameChannels.h"
#include "net/wire/NetworkClient.h"
#include "net/stages/NetService.h"
#include "net/wire/opacket.h"
#include "world/sprites/Object.h"

namespace Corvanth
{

namespace
{

constexpr std::uint8_t kItemUseChannel = kChannelItemCommand;
constexpr std::uint8_t kUseInventoryItem = 67;

} // namespace

GameSession* GetGameSession(GuiManager* manager)
{
    if (!manager)
        return nullptr;
    const auto& objects = manager->GetNamedObjects();
    const auto found = objects.find("Net");
    // A missing entry and an entry of another type both give null.
    auto* service = found != objects.end() ? dynamic_cast<NetService*>(found->second) : nullptr;
    return service ? dynamic_cast<GameSession*>(service->FindGameSession()) : nullptr;
}

ClientGameSession* GetClientGameSession(GuiManager* manager)
{
    return dynamic_cast<ClientGameSession*>(GetGameSession(manager));
}

std::string GetOwnPlayerText(GuiManager* manager, std::string_view key)
{
    ClientGameSession* session = GetClientGameSession(manager);
    Model::Player* player = session ? session->FindPlayer() : nullptr;
    if (!player || !player->GetStorageObject())
        return std::string();
    return std::string(player->GetStorageObject()->GetString(key));
}

bool SendItemUse(ClientGameSession* session, Object* item)
{
    // The cell number below is a position in an inventory, so items elsewhere send nothing.
    if (!session || !item || !Model::IsInventorySpace(item->GetSpace()))
        return false;
    const TilePosition& cell = item->GetCurrentTile();
    opacket request(kItemUseChannel);
    request.WriteByte(kUseInventoryItem);
    // Rows count five cells and numbers start at 1: x 2, y 3 gives 3 * 5 + 2 + 1 = 18.
    request.WriteByte(static_cast<std::uint8_t>((cell.y * 5 + cell.x + 1) & 0xFF));
    return NetworkClient::Send(session->GetService()->GetClient(), request) >= 0;
}

} // namespace Corvanth
