// The map patcher against a recording server host: what it queues, what it requests and when,
// what it reports, and what it saves where. The maps lie in a data folder; a user folder mounted
// above it receives everything written.

#include "core/Text.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "game/session/maps/MapPatcher.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "support/map/MapBytes.h"
#include "world/map/Map.h"
#include "world/map/MapSector.h"
#include "world/spaces/GridSpace.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;
using Key = MapPatcher::SectorKey;

constexpr std::uint16_t kPatchedTile = 777;

// A sector of one level each, ground tile kPatchedTile, in the server's sector encoding.
ScriptBytes SectorCells()
{
    ReferenceWindow sector(16, 16);
    for (ReferenceCell& cell : sector.cells)
    {
        ReferenceLevel level;
        level.ground[0] = kPatchedTile;
        cell.push_back(level);
    }
    return EncodeSectorPatch(sector);
}

ScriptBytes SectorData(std::uint16_t version, std::uint8_t map, std::uint16_t sector, const ScriptBytes& cells)
{
    return Byte(7) + Short(version) + Byte(map) + Short(sector) + cells;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The captured lines without the timing lines of slow steps ("Save Map took 0.2 seconds."),
// which a loaded machine may add.
std::string WithoutTimings(const std::string& text)
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.find(" took ") == std::string::npos)
            kept += line + "\n";
    return kept;
}

class MapPatcherTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.Path() / "Maps");
        std::filesystem::copy_file(VELMOR_SOURCE_DIR "/data/Maps/nm1.map", folder.Path() / "Maps/nm1.map");
        Map* second = GC::New<Map>(storage);
        second->Reset({0, 0, 512, 512});
        ASSERT_TRUE(second->SaveToSource(MakeRef<Path>(fileSystem, "Maps/nm2.map")));
        dataMapTwo = ReadFile(folder.Path() / "Maps/nm2.map");
        // The user folder as the client keeps it.
        std::filesystem::create_directories(user.Path() / "Maps/Patching");
        fileSystem->Mount(MakeRef<NativeFileSystem>(user.Path().string()));
        ClientSessionTest::SetUp();
        Start();
        session->GetPlayer()->PlaceAt(session->LoadMap(1), {300, 250, 0});
        patcher = GC::New<MapPatcher>(session);
        // Listening keeps it alive; packets are handed to it directly.
        patcher->StartListening();
        ClearSent();
    }

    // Hands one channel 86 payload (plain) to the patcher as the server sends it (scrambled).
    static bool OfferTo(MapPatcher* to, const ScriptBytes& payload, std::uint8_t channel = MapPatcher::kSectorChannel)
    {
        ScriptBytes bytes = Scrambled(payload);
        bytes.reserve(1);
        ipacket packet(channel, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        NetworkPacketEventArgs args(&packet);
        return to->HandlePacket(args);
    }
    bool Offer(const ScriptBytes& payload, std::uint8_t channel = MapPatcher::kSectorChannel)
    {
        return OfferTo(patcher, payload, channel);
    }
    static ScriptBytes Changed(std::uint8_t map, std::uint16_t sector) { return Byte(2) + Byte(map) + Short(sector); }
    void Queue(std::uint8_t map, std::uint16_t sector) { ASSERT_TRUE(Offer(Changed(map, sector))); }

    // The sector requests the server received since the last call.
    std::vector<Key> Requests()
    {
        std::vector<Key> keys;
        for (const Bytes& payload : SentOn(MapPatcher::kRequestChannel))
        {
            EXPECT_EQ(payload.size(), 3u);
            if (payload.size() == 3)
                keys.emplace_back(payload[0], payload[1] | payload[2] << 8);
        }
        ClearSent();
        return keys;
    }
    std::int32_t StoredVersion(const std::string& key)
    {
        return Map::LoadPatchVersioning(storage)->GetIntegerOr(key, -1);
    }

    TempDir user;
    std::string dataMapTwo;
    MapPatcher* patcher = nullptr;
};

TEST_F(MapPatcherTest, VersionsQueueOnlyDifferingSectorsAndOtherSubCodesAsTheySay)
{
    StorageObject* versions = Map::LoadPatchVersioning(storage);
    versions->SetInteger("1:0", 5);
    versions->SetInteger("1:1", 3);
    versions->SetInteger("1:7", 9);
    struct Case
    {
        const char* name;
        ScriptBytes payload;
        std::set<Key> expected;
    };
    const Case cases[] = {
        // Sector 0 is current, sector 1 differs, sector 2 has no stored version.
        {"versions", Byte(0) + Byte(1) + Short(5) + Short(4) + Short(7), {{1, 1}, {1, 2}}},
        {"changed, queued without a check", Byte(2) + Byte(1) + Short(7), {{1, 7}}},
        {"unknown sub-code", Byte(9) + Byte(1) + Short(3), {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        MapPatcher* fresh = GC::New<MapPatcher>(session);
        EXPECT_TRUE(OfferTo(fresh, test.payload));
        EXPECT_EQ(fresh->GetPending(), test.expected);
        EXPECT_EQ(fresh->IsBusy(), !test.expected.empty());
    }
    EXPECT_FALSE(Offer(Byte(2) + Byte(1) + Short(7), 85));
    EXPECT_TRUE(patcher->GetPending().empty());
}

TEST_F(MapPatcherTest, TwoInFlightNearestFirstAndEachReplySendsTheNext)
{
    // The player stands in sector 591; 590 lies next to it, the others far away.
    for (const std::uint16_t sector : {0, 100, 590, 591, 1023})
        Queue(1, sector);
    patcher->Tick();
    EXPECT_EQ(Requests(), (std::vector<Key>{{1, 591}, {1, 590}}));
    patcher->Tick();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(patcher->GetInFlight().size(), 2u);

    ASSERT_TRUE(Offer(SectorData(1, 1, 591, SectorCells())));
    EXPECT_EQ(Requests(), (std::vector<Key>{{1, 100}}));
    ASSERT_TRUE(Offer(SectorData(1, 1, 590, SectorCells())));
    ASSERT_TRUE(Offer(SectorData(1, 1, 100, SectorCells())));
    EXPECT_EQ(Requests(), (std::vector<Key>{{1, 1023}, {1, 0}}));
    EXPECT_TRUE(patcher->GetPending().empty());

    // With the player on another map, the smallest pair goes first.
    MapPatcher* other = GC::New<MapPatcher>(session);
    other->StartListening();
    for (const ScriptBytes& payload : {Changed(3, 0), Changed(2, 37), Changed(2, 5)})
        ASSERT_TRUE(OfferTo(other, payload));
    other->Tick();
    EXPECT_EQ(Requests(), (std::vector<Key>{{2, 5}, {2, 37}}));
    other->StopListening();
}

// However the sectors lie around the player (ties at cell corners included, and sector numbers
// past the map's last, which name the same cells again), they are asked for nearest first, and of
// equally near ones the smallest pair first, as a walk over every pending pair finds them.
TEST_F(MapPatcherTest, SectorsAreAskedForNearestFirstAndEquallyNearOnesInTheirOrder)
{
    const TilePosition places[] = {{300, 250, 0}, {8, 8, 0}, {16, 16, 0}, {256, 256, 0}, {511, 0, 0}, {0, 511, 0}};
    std::uint32_t seed = 7;
    for (const TilePosition& place : places)
    {
        SCOPED_TRACE("player at " + std::to_string(place.x) + ", " + std::to_string(place.y));
        session->GetPlayer()->PlaceAt(session->LoadMap(1), place);
        MapPatcher* fresh = GC::New<MapPatcher>(session);
        fresh->StartListening();
        std::set<Key> queued = {{1, MapSector::FromCell(place.x, place.y)}, {1, 1024 + 591}, {1, 0}, {1, 1}, {1, 32},
                                {1, 33}, {1, 495}, {1, 496}, {1, 527}, {1, 528}, {1, 1023}, {2, 3}};
        for (int n = 0; n < 30; ++n)
        {
            seed = seed * 1103515245u + 12345u;
            queued.insert({1, static_cast<std::int32_t>((seed >> 8) % MapSector::kCount)});
        }
        for (const Key& key : queued)
            ASSERT_TRUE(OfferTo(fresh, Changed(static_cast<std::uint8_t>(key.first), static_cast<std::uint16_t>(key.second))));

        // What a walk over all pending pairs of the player's map chooses, then the other map's.
        std::vector<Key> expected(queued.begin(), queued.end());
        auto distance = [&](const Key& key)
        {
            const std::int64_t dx = place.x - (MapSector::GetLeft(key.second) + 8);
            const std::int64_t dy = place.y - (MapSector::GetTop(key.second) + 8);
            return key.first == 1 ? dx * dx + dy * dy : std::numeric_limits<std::int64_t>::max();
        };
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const Key& a, const Key& b) { return distance(a) < distance(b); });

        fresh->Tick();
        std::vector<Key> asked = Requests();
        for (std::size_t answered = 0; answered < asked.size() && asked.size() <= expected.size(); ++answered)
        {
            const Key& key = asked[answered];
            ASSERT_TRUE(OfferTo(fresh, SectorData(1, static_cast<std::uint8_t>(key.first),
                                                 static_cast<std::uint16_t>(key.second), SectorCells())));
            const std::vector<Key> next = Requests();
            asked.insert(asked.end(), next.begin(), next.end());
        }
        EXPECT_EQ(asked, expected);
        fresh->StopListening();
    }
}

TEST_F(MapPatcherTest, ARequestWithoutAReplyFor15SecondsIsSentAgain)
{
    // The frames tick the patcher.
    Queue(1, 591);
    Frame(0);
    EXPECT_EQ(Requests(), (std::vector<Key>{{1, 591}}));
    Frame(14999);
    EXPECT_TRUE(Requests().empty());
    Frame(1);
    EXPECT_EQ(Requests(), (std::vector<Key>{{1, 591}}));
    EXPECT_EQ(patcher->GetInFlight().size(), 1u);
}

TEST_F(MapPatcherTest, RepliesAreReportedAndOnlyPatchedSectorsCountAsFetched)
{
    session->AddTag("GM");
    // Loaded before, so that only the patcher's lines are written while the replies come.
    StoredVersion("2:37");
    ASSERT_NE(session->LoadMap(2), nullptr);
    for (const std::uint16_t sector : {37, 38, 39, 40})
        Queue(2, sector);
    patcher->Tick();
    const ScriptBytes cells = SectorCells();
    const ScriptBytes truncated(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(cells.size() / 2));
    const std::string bytes = std::to_string(SectorData(4, 2, 37, cells).size());
    struct Case
    {
        ScriptBytes payload;
        std::string report;
        const char* key;
        std::int32_t version;
    };
    const Case cases[] = {
        // 40 pending, 38 and 39 in flight.
        {SectorData(4, 2, 37, cells), "Patched map 2 sector 37 [16, 80] (" + bytes + " bytes). There are 3 sectors left.\n",
         "2:37", 4},
        {SectorData(4, 2, 38, truncated),
         "Error while patching map 2 sector 38 [16, 96] (" + std::to_string(truncated.size() + 6) +
             " bytes). There are 2 sectors left.\n",
         "2:38", -1},
        {SectorData(4, 2, 50, cells),
         "UNEXPECTED SECTOR RECEIVED\nPatched map 2 sector 50 [16, 288] (" + bytes + " bytes). There are 2 sectors left.\n",
         "2:50", 4},
        {SectorData(4, 2, 39, cells), "Patched map 2 sector 39 [16, 112] (" + bytes + " bytes).\n", "2:39", 4},
        {SectorData(4, 2, 40, cells), "Patched map 2 sector 40 [16, 128] (" + bytes + " bytes).\n", "2:40", 4},
    };
    std::string shown;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.report);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Offer(test.payload));
        EXPECT_EQ(WithoutTimings(testing::internal::GetCapturedStderr()), test.report);
        EXPECT_EQ(StoredVersion(test.key), test.version);
        shown += test.report;
    }
    std::string statusTexts;
    for (const std::u16string& text : hooks.statusTexts)
        statusTexts += ToUtf8(text) + "\n";
    EXPECT_EQ(statusTexts, shown);

    // A map that cannot be loaded; and no status texts without the tag.
    session->RemoveTag("GM");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Offer(SectorData(4, 9, 0, cells)));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("UNEXPECTED SECTOR RECEIVED\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\nUnable to patch map 9 sector 0 [0, 0] (" + bytes + " bytes).\n"), std::string::npos)
        << errors;
    EXPECT_EQ(StoredVersion("9:0"), -1);
    EXPECT_EQ(hooks.statusTexts.size(), 6u);
}

TEST_F(MapPatcherTest, MapsAndVersionsAreSavedOnceIntoTheUserFolderAfterTheLastReply)
{
    Queue(2, 37);
    Queue(1, 591);
    patcher->Tick();
    ASSERT_TRUE(Offer(SectorData(3, 2, 37, SectorCells())));
    patcher->Tick();
    EXPECT_FALSE(std::filesystem::exists(user.Path() / "Maps/nm2.map"));
    ASSERT_TRUE(Offer(SectorData(5, 1, 591, SectorCells())));
    EXPECT_TRUE(patcher->IsBusy());
    EXPECT_FALSE(std::filesystem::exists(user.Path() / "Maps/nm1.map"));
    EXPECT_FALSE(std::filesystem::exists(user.Path() / "Maps/nm2.map"));

    testing::internal::CaptureStderr();
    patcher->Tick();
    EXPECT_EQ(WithoutTimings(testing::internal::GetCapturedStderr()), "Saved map 2.\nSaved map 1.\n");
    EXPECT_FALSE(patcher->IsBusy());
    testing::internal::CaptureStderr();
    patcher->Tick();
    EXPECT_EQ(WithoutTimings(testing::internal::GetCapturedStderr()), "");

    // The data folder is left as it was; the user folder holds the patched maps and versions.
    EXPECT_EQ(ReadFile(folder.Path() / "Maps/nm2.map"), dataMapTwo);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / Map::kVersionStorePath));
    const std::string saved = ReadFile(user.Path() / "Maps/nm2.map");
    const ReferenceWindow cells = DecodeMapBytes(reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size(),
                                                 0, 512, 512);
    EXPECT_EQ(cells.At(16, 80).at(0).ground[0], kPatchedTile);
    EXPECT_EQ(cells.At(31, 95).at(0).ground[0], kPatchedTile);
    EXPECT_EQ(cells.At(32, 80).at(0).ground[0], 0);
    EXPECT_TRUE(std::filesystem::exists(user.Path() / "Maps/nm1.map"));
    const std::string versions = ReadFile(user.Path() / Map::kVersionStorePath);
    EXPECT_NE(versions.find("<Integer Key=\"2:37\" Value=\"3\" />"), std::string::npos) << versions;
    EXPECT_NE(versions.find("<Integer Key=\"1:591\" Value=\"5\" />"), std::string::npos) << versions;
    // No temporary file is left beside them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user.Path()))
        EXPECT_TRUE(entry.path().extension() == ".map" || entry.path().extension() == ".xml" || entry.is_directory())
            << entry.path();
}

TEST_F(MapPatcherTest, AMapThatCannotBeSavedKeepsItsOldFileAndIsFetchedAgain)
{
    std::filesystem::remove_all(user.Path() / "Maps");
    Queue(2, 37);
    patcher->Tick();
    ASSERT_TRUE(Offer(SectorData(3, 2, 37, SectorCells())));
    EXPECT_EQ(StoredVersion("2:37"), 3);
    testing::internal::CaptureStderr();
    patcher->Tick();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Unable to save map 2: "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Saved map"), std::string::npos) << errors;
    EXPECT_EQ(StoredVersion("2:37"), -1);
    EXPECT_FALSE(patcher->IsBusy());
    EXPECT_EQ(ReadFile(folder.Path() / "Maps/nm2.map"), dataMapTwo);
}

} // namespace
} // namespace Corvanth
