/*
 * Brings local map sectors up to the server's versions. Version lists and change notices put
 * sectors into m_pending; RequestSectors moves them to m_inFlight as it asks for them, nearest to
 * the controlled sprites first, and the data that arrives is decoded into the loaded map. Tick
 * keeps the requests going and, once both collections are empty, saves the maps gathered in
 * m_toSave and then the version table.
 */
#include "MapPatcher.h"

#include "core/GC.h"
#include "core/ProfileScope.h"
#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/stage/GameViewHooks.h"
#include "game/session/world/SessionSprites.h"
#include "net/stages/NetService.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "net/wire/opacket.h"
#include "world/map/Map.h"
#include "world/map/MapFile.h"
#include "world/map/MapSector.h"
#include "world/spaces/GridSpace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <limits>

namespace Corvanth
{
namespace
{

constexpr std::uint8_t kSectorVersions = 0;
constexpr std::uint8_t kSectorChanged = 2;
constexpr std::uint8_t kSectorData = 7;

constexpr const char* kPatched = "Patched";
constexpr const char* kUnableToPatch = "Unable to patch";
constexpr const char* kErrorWhilePatching = "Error while patching";

std::string SectorReport(const char* result, std::int32_t map, std::int32_t sector, std::uint32_t bytes,
                         std::size_t left)
{
    std::string text = std::string(result) + " map " + std::to_string(map) + " sector " + std::to_string(sector) +
                       " [" + std::to_string(MapSector::GetLeft(sector)) + ", " +
                       std::to_string(MapSector::GetTop(sector)) + "] (" + std::to_string(bytes) + " bytes).";
    if (left > 1)
        text += " There are " + std::to_string(left) + " sectors left.";
    return text;
}

} // namespace

MapPatcher::MapPatcher(ClientGameSession* session) : UpdateHandler(session), m_clientSession(session) {}

void MapPatcher::OnStartListening()
{
    // Tick needs the session's update event to repeat timed-out requests and to save;
    // OnStopListening must undo exactly this subscription.
    m_clientSession->Updated().Subscribe<&MapPatcher::Tick>(this);
}

void MapPatcher::OnStopListening()
{
    m_clientSession->Updated().Unsubscribe<&MapPatcher::Tick>(this);
}

bool MapPatcher::HandlePacket(NetworkPacketEventArgs& args)
{
    const ipacket& received = *args.GetPacket();
    if (received.GetChannel() != kSectorChannel)
        return false;
    ipacket packet;
    CopyPacket(received, packet);
    packet.Unscramble();
    // Taken before the first read, so the reported size covers the whole payload, including its
    // type byte.
    const std::uint32_t payloadLength = packet.GetLength();
    switch (packet.ReadByte())
    {
    case kSectorVersions:
        OnSectorVersions(packet);
        break;
    case kSectorChanged:
    {
        const std::int32_t map = packet.ReadByte();
        const std::int32_t sector = packet.ReadShort();
        // Only noted here; the next Tick asks for it. The pending keys are unique, so repeated
        // notices cause no extra entries.
        m_pending.emplace(map, sector);
        break;
    }
    case kSectorData:
        OnSectorData(packet, payloadLength);
        break;
    default:
        break;
    }
    return true;
}

void MapPatcher::OnSectorVersions(ipacket& packet)
{
    const std::int32_t map = packet.ReadByte();
    StorageObject* versions = GetVersions();
    // The list carries no sector numbers: the position of a version is its sector. A single odd
    // byte at the end is ignored.
    for (std::int32_t sector = 0; packet.GetRemaining() >= 2; ++sector)
    {
        const std::int32_t version = packet.ReadShort();
        // A sector without a stored version is compared as -1.
        if (versions->GetIntegerOr(Map::FormatSectorKey(map, sector), -1) != version)
            m_pending.emplace(map, sector);
    }
}

void MapPatcher::OnSectorData(ipacket& packet, std::uint32_t payloadLength)
{
    const std::int32_t version = packet.ReadShort();
    const std::int32_t map = packet.ReadByte();
    const std::int32_t sector = packet.ReadShort();
    // Taking the sector out of flight frees a place for the next request. Data that was not being
    // waited for is reported but still applied.
    if (m_inFlight.erase({map, sector}) == 0)
        Report("UNEXPECTED SECTOR RECEIVED");
    const char* result = ApplySector(map, sector, packet.GetReadPointer(), packet.GetRemaining());
    // Asks for the next sectors before the report is put together, so the count of those left is
    // taken after the places are refilled. Moving sectors from pending to in flight does not
    // change that sum.
    RequestSectors();
    // Only a sector that is in the map counts as fetched: one that failed is fetched again the
    // next time the server lists the versions.
    if (result == kPatched)
        GetVersions()->SetInteger(Map::FormatSectorKey(map, sector), version);
    Report(SectorReport(result, map, sector, payloadLength, m_pending.size() + m_inFlight.size()));
}

const char* MapPatcher::ApplySector(std::int32_t map, std::int32_t sector, const std::uint8_t* cells,
                                    std::uint64_t length)
{
    // Any missing link, be it space, tile map or grid, ends in the same result, and nothing is
    // decoded.
    GridSpace* space = m_clientSession->LoadMap(map);
    TileMap* tileMap = space != nullptr ? space->GetTileMap() : nullptr;
    MapGrid* grid = tileMap != nullptr ? tileMap->GetGrid() : nullptr;
    if (grid == nullptr)
        return kUnableToPatch;
    const std::int32_t left = MapSector::GetLeft(sector);
    const std::int32_t top = MapSector::GetTop(sector);
    if (!MapFile::DecodeSector(*grid, cells, length, left, top))
        return kErrorWhilePatching;
    // Many sectors of one map arrive in a row, so its space is listed once and the map is written
    // once at the end.
    if (std::find(m_toSave.begin(), m_toSave.end(), space) == m_toSave.end())
        m_toSave.push_back(space);
    // Announces the square of the sector that was just decoded; the far edges are its corner plus
    // the sector size.
    tileMap->RaiseTileChanged({left, top, left + MapSector::kSize, top + MapSector::kSize});
    return kPatched;
}

void MapPatcher::Tick()
{
    // Saving waits until nothing is pending or in flight, so a long patch does not write the maps
    // after every sector.
    if (!m_pending.empty() || !m_inFlight.empty())
        RequestSectors();
    else
        SaveMaps();
}

void MapPatcher::RequestSectors()
{
    const std::int64_t now = Now();
    for (;;)
    {
        // Only the oldest pair's age is looked at in a pass; the others wait for later passes.
        while (!m_inFlight.empty() && now - m_inFlight.begin()->second >= kRequestTimeoutMilliseconds)
        {
            // A request without an answer goes back among the pending ones and competes again by
            // distance.
            m_pending.insert(m_inFlight.begin()->first);
            m_inFlight.erase(m_inFlight.begin());
        }
        // Leaves the loop when nothing is left to ask for or when the allowed number of requests
        // is open. It also guarantees that ChooseSector finds at least one pending sector.
        if (m_pending.empty() || m_inFlight.size() >= kMaxInFlight)
            return;
        // A local command can set this tag; it does not change what is requested.
        static_cast<void>(m_clientSession->HasTag("Fast Patching"));
        // Held as a copy, since the next line erases the element it was chosen from.
        const SectorKey chosen = ChooseSector();
        m_pending.erase(chosen);
        opacket request(kRequestChannel);
        request.WriteByte(static_cast<std::uint8_t>(chosen.first));
        request.WriteShort(static_cast<std::uint16_t>(chosen.second));
        m_clientSession->Send(request);
        // The time of sending, against which the timeout above is measured.
        m_inFlight[chosen] = now;
    }
}

MapPatcher::SectorKey MapPatcher::ChooseSector() const
{
    constexpr std::int32_t kSectorRows = 32;
    constexpr std::int32_t kSectorColumns = MapSector::kCount / kSectorRows;
    const SectorKey* best = nullptr;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    // With several controlled sprites, the pending sector nearest to any one of them wins. Sprites
    // without a space or a map number are passed over.
    for (Sprite* sprite : m_clientSession->GetSprites()->GetControlledSprites())
    {
        std::int32_t map = -1;
        SpriteLocation* space = sprite->GetSpace();
        if (space == nullptr || !space->GetTileMapId(map) || map == -1)
            continue;
        const Vector3f position = sprite->GetWorldPosition();
        const std::int64_t x = std::lround(position.x);
        const std::int64_t y = std::lround(position.y);
        auto consider = [&](const SectorKey& pair)
        {
            // Measured from the sprite to the sector's centre. The squared distance is enough for
            // comparing and needs no root.
            const std::int64_t dx = x - (MapSector::GetLeft(pair.second) + MapSector::kSize / 2);
            const std::int64_t dy = y - (MapSector::GetTop(pair.second) + MapSector::kSize / 2);
            const std::int64_t distance = dx * dx + dy * dy;
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = &pair;
            }
        };
        // A whole map is 1,024 pending pairs, asked for two at a time: instead of walking them all,
        // each sector column offers the pending sectors just above and below the sprite's row,
        // the only ones of the column that can be nearest. Columns and rows are taken in the
        // pairs' order, so that of equally near sectors the first in that order still wins.
        const std::int64_t rowAtOrBelow = std::clamp<std::int64_t>(
            (y - MapSector::kSize / 2 + MapSector::kSize - 1) / MapSector::kSize, 0, kSectorRows);
        for (std::int32_t column = 0; column < kSectorColumns; ++column)
        {
            const std::int32_t first = column * kSectorRows;
            const auto below = m_pending.lower_bound({map, first + static_cast<std::int32_t>(rowAtOrBelow)});
            // The pending pairs are sorted by map and then by sector, so the entry before may
            // belong to another column or map; both are checked before it is considered.
            if (below != m_pending.begin())
                if (const auto above = std::prev(below); above->first == map && above->second >= first)
                    consider(*above);
            if (below != m_pending.end() && below->first == map && below->second < first + kSectorRows)
                consider(*below);
        }
        // Sector numbers past the map's last (a sector-changed packet may name any) come after all
        // of its real ones.
        for (auto it = m_pending.lower_bound({map, MapSector::kCount}); it != m_pending.end() && it->first == map;
             ++it)
            consider(*it);
    }
    // When no controlled sprite stands on a map with pending sectors, the first pair in order is
    // taken.
    return best != nullptr ? *best : *m_pending.begin();
}

void MapPatcher::SaveMaps()
{
    if (m_toSave.empty())
        return;
    // SetInteger in OnSectorData has changed only the loaded table; it is written after the maps,
    // so that it does not run ahead of the map files.
    StorageObject* versions = GetVersions();
    for (SpriteSpace* space : m_toSave)
    {
        auto* map = dynamic_cast<Map*>(space->GetTileMap());
        std::int32_t number = -1;
        if (map != nullptr)
        {
            number = map->GetId();
            try
            {
                ProfileScope scope("Save Map", kSaveThresholdSeconds);
                map->Save();
            }
            catch (const std::exception& error)
            {
                // The old file stays; its sectors must not count as fetched.
                Report("Unable to save map " + std::to_string(number) + ": " + error.what());
                Map::ClearSectorVersions(m_clientSession->GetSprites()->GetObjectStorage(), number);
                // The other maps are still saved. This one is not kept for another try, as the
                // list is cleared after the loop.
                continue;
            }
        }
        Report("Saved map " + std::to_string(number) + ".");
    }
    m_toSave.clear();
    try
    {
        ProfileScope scope("Save Map Versioning", kSaveThresholdSeconds);
        versions->Save();
    }
    catch (const std::exception& error)
    {
        Report(std::string("Unable to save the map versions: ") + error.what());
    }
}

void MapPatcher::Report(const std::string& text) const
{
    std::fprintf(stderr, "%s\n", text.c_str());
    // Every report goes to standard error; a session with this tag also sees it on screen.
    if (m_clientSession->HasTag("GM"))
        m_clientSession->GetHooks().ShowStatusText(FromUtf8(text));
}

StorageObject* MapPatcher::GetVersions() const
{
    return Map::LoadPatchVersioning(m_clientSession->GetSprites()->GetObjectStorage());
}

std::int64_t MapPatcher::Now() const
{
    return m_clientSession->GetService()->GetTimer().GetNow();
}

void MapPatcher::Trace()
{
    UpdateHandler::Trace();
    // A space waiting to be saved may have no other holder, so it is kept alive until SaveMaps has
    // written it.
    for (SpriteSpace* space : m_toSave)
        GC::AddRoot(space);
}

} // namespace Corvanth
