#pragma once
// Keeps the other players, and what the server decides of the own player, in step with the
// server: status records (channel 73) with their requests for a full update (51), full updates
// (74), emotes (68), attacks (44), deaths and revivals (12), damage (160) and players leaving (3,
// 108). Collectable; created and subscribed by the game session; main thread only.

#include "net/session/PacketHandler.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <map>

namespace Corvanth
{

class ClientGameSession;
class ipacket;

namespace Model
{
class Player;
} // namespace Model

class PlayerUpdateHandler final : public UpdateHandler
{
public:
    static constexpr std::uint8_t kUpdateRequestChannel = kChannelFullPlayerUpdateRequest;
    // A player's full update is asked for at most once in this time.
    static constexpr std::int64_t kRequestMilliseconds = 5000;

    explicit PlayerUpdateHandler(ClientGameSession* session);

    bool HandlePacket(NetworkPacketEventArgs& args) override;

    // Asks for the player's full update when its status said that it changed, at most once in
    // five seconds; a player that needs none is forgotten by the request times.
    void RequestUpdateIfNeeded(Model::Player* player);
    // Drops the player's request time and removes it from the sprite manager.
    void Forget(Model::Player* player);
    bool IsRequestPending(Model::Player* player) const { return m_requestedAt.count(player) != 0; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(PlayerUpdateHandler); }

protected:
    ~PlayerUpdateHandler() override = default;

private:
    std::int64_t Now() const;
    Model::Player* Find(std::int32_t id) const;
    Model::Player* Create(std::int32_t id, const struct TilePosition& tile);
    void OnStatus(ipacket& packet);
    void OnFullUpdate(ipacket& packet);
    void OnEmote(ipacket& packet);
    void OnAttack(ipacket& packet);
    void OnDeath(ipacket& packet);
    void OnLeft(ipacket& packet, bool withLetterB);

    ClientGameSession* m_session;
    std::map<Model::Player*, std::int64_t> m_requestedAt;
};

} // namespace Corvanth
