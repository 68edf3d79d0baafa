#pragma once
// Keeps the local map files in step with the server during the game: queues the sectors whose
// versions differ from the version store, fetches them two at a time, nearest to the own player
// first, writes them into the loaded maps, and saves the changed maps and the version store once
// nothing is left to fetch. The session's first packet handler. Collectable; main thread only.

#include "net/session/PacketHandler.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Corvanth
{

class ClientGameSession;
class ConnectionStage;
class SpriteSpace;
class StorageObject;
class ipacket;

class MapPatcher final : public UpdateHandler
{
public:
    static constexpr std::uint8_t kSectorChannel = kChannelMapSector;
    static constexpr std::uint8_t kRequestChannel = kChannelMapSectorRequest;
    static constexpr std::size_t kMaxInFlight = 2;
    static constexpr std::int64_t kRequestTimeoutMilliseconds = 15000;
    static constexpr double kSaveThresholdSeconds = 0.1;

    // (map number, sector number).
    using SectorKey = std::pair<std::int32_t, std::int32_t>;

    explicit MapPatcher(ClientGameSession* session);

    bool HandlePacket(NetworkPacketEventArgs& args) override;

    // Something is queued, in flight or waiting to be saved.
    bool IsBusy() const { return !m_toSave.empty() || !m_pending.empty() || !m_inFlight.empty(); }
    // The per-frame step: requests while sectors are queued or in flight, else the saves.
    void Tick();

    const std::set<SectorKey>& GetPending() const { return m_pending; }
    const std::map<SectorKey, std::int64_t>& GetInFlight() const { return m_inFlight; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MapPatcher); }

protected:
    ~MapPatcher() override = default;

    void OnStartListening() override;
    void OnStopListening() override;

private:
    void OnSectorVersions(ipacket& packet);
    void OnSectorData(ipacket& packet, std::uint32_t payloadLength);
    // Fills up the requests in flight after re-queueing the timed-out ones.
    void RequestSectors();
    // The pending sector nearest to a controlled sprite on its map, else the first pending one.
    SectorKey ChooseSector() const;
    // The result text of writing the sector's cells into its map.
    const char* ApplySector(std::int32_t map, std::int32_t sector, const std::uint8_t* cells,
                            std::uint64_t length);
    void SaveMaps();
    // To standard error and, for a game master, as a status text.
    void Report(const std::string& text) const;
    StorageObject* GetVersions() const;
    std::int64_t Now() const;

    ClientGameSession* m_clientSession;
    // Spaces whose maps were written into and are not saved yet, in the order first written.
    std::vector<SpriteSpace*> m_toSave;
    std::set<SectorKey> m_pending;
    std::map<SectorKey, std::int64_t> m_inFlight;
};

} // namespace Corvanth
