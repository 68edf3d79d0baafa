#pragma once
// Keeps the world's non-player creatures in step with the server: creature records (channels 6
// and 84), deaths (8, 94), attacks (27, 95), looks (77), damage (161) and battle cries (162); creates the
// creatures the server names first and forgets those it has not named for five seconds.
// Collectable; created and subscribed by the game session; main thread only.

#include "net/session/PacketHandler.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <functional>
#include <map>

namespace Corvanth
{

class SpriteBudget;

class ClientGameSession;
class SpriteLocation;
class ipacket;
struct TilePosition;

namespace Model
{
class Creature;
} // namespace Model

class CreatureUpdateHandler final : public UpdateHandler
{
public:
    static constexpr std::uint8_t kAppearanceRequestChannel = kChannelCreatureAppearanceRequest;
    static constexpr std::int64_t kForgetMilliseconds = 5000;
    static constexpr std::int64_t kPruneMilliseconds = 1000;

    explicit CreatureUpdateHandler(ClientGameSession* session);

    bool HandlePacket(NetworkPacketEventArgs& args) override;

    // Whether dying creatures skip their death (the parental control "No Death Animations");
    // read from the settings store unless a test replaces it.
    void SetNoDeathAnimations(std::function<bool()> source) { m_noDeathAnimations = std::move(source); }

    // When a packet last named the creature; false when it is not tracked.
    bool GetLastSeen(Model::Creature* creature, std::int64_t& time) const;

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(CreatureUpdateHandler); }

protected:
    ~CreatureUpdateHandler() override = default;

    void OnStartListening() override;
    void OnStopListening() override;

private:
    std::int64_t Now() const;
    Model::Creature* Find(std::int32_t id) const;
    void Touch(Model::Creature* creature) { m_lastSeen[creature] = Now(); }
    void OnRecords(ipacket& packet);
    void OnFullRecord(ipacket& packet, Model::Creature*& creature, std::int32_t id, std::uint8_t map,
                      SpriteBudget& budget);
    void OnDeath(ipacket& packet);
    void OnAttack(ipacket& packet);
    void OnAppearance(ipacket& packet);
    void SetAppearanceArt(Model::Creature* creature, std::int32_t art);
    void Place(Model::Creature* creature, const TilePosition& tile, std::int32_t direction,
               SpriteLocation* space);
    void Prune();

    ClientGameSession* m_session;
    std::map<Model::Creature*, std::int64_t> m_lastSeen;
    std::int64_t m_lastPrune = 0;
    std::function<bool()> m_noDeathAnimations;
};

} // namespace Corvanth
