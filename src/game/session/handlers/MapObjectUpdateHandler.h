#pragma once
// Keeps the world's sprites that are not creatures in step with the server: items on the map and
// portals (channels 141, 142, 143, removed on 10), plants (104, removed on 105) and firewalls
// (156, ended on 157). Everything is placed in the own player's space. Collectable; created and
// subscribed by the game session; main thread only.

#include "net/session/PacketHandler.h"

#include <cstdint>

namespace Corvanth
{

class SpriteBudget;

class ClientGameSession;
class ipacket;
struct TilePosition;

namespace Model
{
class ItemData;
} // namespace Model

class MapObjectUpdateHandler final : public UpdateHandler
{
public:
    // An existing object that slides farther than 25 tiles jumps instead.
    static constexpr std::int32_t kSlideDistanceSquared = 625;

    explicit MapObjectUpdateHandler(ClientGameSession* session);

    bool HandlePacket(NetworkPacketEventArgs& args) override;

    std::size_t GetSize() const override { return sizeof(MapObjectUpdateHandler); }

protected:
    ~MapObjectUpdateHandler() override = default;

private:
    void OnObjects(ipacket& packet, bool drop, bool slide);
    void PlaceObject(std::int32_t id, bool portal, Model::ItemData* item, const TilePosition& tile,
                     bool lockedDown, bool drop, bool slide, SpriteBudget& budget);
    void OnRemoveObjects(ipacket& packet);
    void OnPlants(ipacket& packet);
    void OnRemovePlants(ipacket& packet);
    void OnFirewalls(ipacket& packet);
    void OnEndFirewalls(ipacket& packet);

    ClientGameSession* m_session;
};

} // namespace Corvanth
