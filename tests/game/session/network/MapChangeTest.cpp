// Map changes, their deferral, and cell changes with their confirmation, over the sample map and
// a second map written for the test.

#include "data/vfs/Path.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"
#include "world/map/Map.h"
#include "world/spaces/GridSpace.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class MapChangeTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder.Path() / "Maps");
        std::filesystem::copy_file(VELMOR_SOURCE_DIR "/data/Maps/nm1.map", folder.Path() / "Maps/nm1.map");
        ClientSessionTest::SetUp();
        Map* second = GC::New<Map>(storage);
        second->Reset({0, 0, 512, 512});
        ASSERT_TRUE(second->SaveToSource(MakeRef<Path>(fileSystem, "Maps/nm2.map")));
        Start();
    }

    // A map change as the network client hands it over: true when the session deferred it.
    bool DeliverMapChange(std::uint8_t channel, const ScriptBytes& payload)
    {
        ScriptBytes bytes = payload;
        bytes.reserve(1);
        ipacket packet(channel, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        NetworkPacketEventArgs args(&packet);
        session->HandlePacket(args);
        return args.IsDeferred();
    }
    static ScriptBytes Change(std::uint16_t map, std::uint16_t x, std::uint16_t y)
    {
        return Short(map) + Short(x) + Short(y) + Byte(0);
    }
    std::int32_t CurrentMap() const
    {
        std::int32_t map = -1;
        return session->GetCurrentMap(map) ? map : -1;
    }
};

TEST_F(MapChangeTest, AMapChangePlacesThePlayerReportsAndDropsSpritesOfOtherMaps)
{
    ASSERT_FALSE(DeliverMapChange(24, Change(1, 100, 120)));
    EXPECT_EQ(CurrentMap(), 1);
    EXPECT_EQ(session->GetPlayer()->GetCurrentTile(), (TilePosition{100, 120, 0}));
    EXPECT_EQ(hooks.mapChangesDone, 1);
    EXPECT_TRUE(GC::IsCollectionRequested());
    const std::vector<Bytes> reports = SentOn(kChannelPositionReport);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (Bytes{8, 0xE4, 0xF8}));

    // A sprite on map 1, one in a space without a map number and one in no space.
    SessionSprites* sprites = session->GetSprites();
    auto* onMapOne = Model::Creature::CreateCreature(session->GetPlayerTemplate());
    onMapOne->Initialize(sprites);
    onMapOne->PlaceAt(session->LoadMap(1), {101, 120, 0});
    auto* blank = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, 8, 8}));
    blank->Initialize(sprites);
    auto* unnumbered = Model::Creature::CreateCreature(session->GetPlayerTemplate());
    unnumbered->Initialize(sprites);
    unnumbered->PlaceAt(blank, {1, 1, 0});
    auto* nowhere = Model::Creature::CreateCreature(session->GetPlayerTemplate());
    nowhere->Initialize(sprites);

    ASSERT_FALSE(DeliverMapChange(75, Scrambled(Change(2, 10, 20) + Byte(1))));
    EXPECT_EQ(CurrentMap(), 2);
    EXPECT_FALSE(sprites->Contains(onMapOne));
    EXPECT_TRUE(sprites->Contains(unnumbered));
    EXPECT_TRUE(sprites->Contains(nowhere));
    EXPECT_TRUE(sprites->Contains(session->GetPlayer()));
    // Flags 1 neither waits nor tells the controller.
    EXPECT_EQ(hooks.mapChangesDone, 1);
    EXPECT_EQ(session->LoadMap(1), session->LoadMap(1));
}

TEST_F(MapChangeTest, ABusyControllerDefersAMayWaitChangeForAtMostFiveSeconds)
{
    hooks.busy = true;
    EXPECT_TRUE(DeliverMapChange(24, Change(1, 5, 5) + Byte(0)));
    EXPECT_TRUE(DeliverMapChange(24, Change(1, 5, 5)));
    EXPECT_EQ(CurrentMap(), -1);
    // Flags 1 goes at once, busy or not.
    EXPECT_FALSE(DeliverMapChange(24, Change(2, 6, 6) + Byte(1)));
    EXPECT_EQ(CurrentMap(), 2);
    EXPECT_TRUE(DeliverMapChange(24, Change(1, 5, 5)));
    Frame(4999);
    EXPECT_TRUE(DeliverMapChange(24, Change(1, 5, 5)));
    Frame(1);
    EXPECT_FALSE(DeliverMapChange(24, Change(1, 5, 5)));
    EXPECT_EQ(CurrentMap(), 1);
    EXPECT_EQ(hooks.mapChangesDone, 1);
}

TEST_F(MapChangeTest, ADeferredChangeIsDeliveredFirstOnTheNextPoll)
{
    session->Try();
    hooks.busy = true;
    NetHost::Send(server, 0, kChannelMapChange, Change(1, 7, 8).data(), 7, 0);
    const std::uint8_t text[] = {3, 'h', 'i'};
    NetHost::Send(server, 0, kChannelTextLine, text, 3, 0);
    ASSERT_TRUE(Pump([&] { return client->GetQueuedPacketCount() > 0; }));
    EXPECT_EQ(CurrentMap(), -1);
    hooks.busy = false;
    client->Poll();
    EXPECT_EQ(CurrentMap(), 1);
}

TEST_F(MapChangeTest, AMapThatCannotBeLoadedKeepsThePlayerAndEndsTheChange)
{
    ASSERT_FALSE(DeliverMapChange(24, Change(1, 3, 4)));
    testing::internal::CaptureStderr();
    ASSERT_FALSE(DeliverMapChange(24, Change(9, 1, 1)));
    Deliver(kChannelCellChangeConfirmedScrambled,
            Scrambled(Byte(9) + Byte(0) + Short(1) + Short(1) + Byte(0) + Byte(1)));
    const std::string errors = testing::internal::GetCapturedStderr();
    // The file system names the missing file itself (and a slow load reports its time); the
    // session adds its one line each time.
    const std::string line = "game session: map 9 cannot be loaded from Maps/nm9.map.\n";
    const std::size_t first = errors.find(line);
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_NE(errors.find(line, first + 1), std::string::npos) << errors;
    EXPECT_EQ(CurrentMap(), 1);
    EXPECT_EQ(session->GetPlayer()->GetCurrentTile(), (TilePosition{3, 4, 0}));
    EXPECT_EQ(hooks.mapChangesDone, 2);
}

// A map builds its 512 x 512 cells before it reads its file: creature records and map changes
// naming a map the data lacks must fail before that, or a packet of them holds 20 MB a record
// until the next collection.
TEST_F(MapChangeTest, AMapTheDataLacksBuildsNoMap)
{
    ASSERT_FALSE(DeliverMapChange(24, Change(1, 3, 4)));
    folder.WriteFile("Data/Creatures/3.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
                                             "<Object><Strings><String Key=\"Name\" Value=\"Rat\"/></Strings></Object>\n");
    CollectWithRoots(service);
    testing::internal::CaptureStderr();
    ScriptBytes creatures = Byte(9);
    for (std::uint16_t id = 1; id <= 20; ++id)
        creatures = creatures + CreatureRecord({.id = id, .classCode = 3, .x = 5, .y = 5});
    Deliver(kChannelCreatureRecords, creatures);
    ASSERT_FALSE(DeliverMapChange(24, Change(9, 1, 1)));
    testing::internal::GetCapturedStderr();
    CollectWithRoots(service);
    EXPECT_EQ(GC::GetCollectedCount("Corvanth.Map"), 0u);
    EXPECT_EQ(CurrentMap(), 1);
}

TEST_F(MapChangeTest, CellChangesAreResentUntilConfirmedAndDroppedFarAway)
{
    ASSERT_FALSE(DeliverMapChange(24, Change(1, 100, 100)));
    ClientGameSession::CellChange change;
    change.x = 120;
    change.y = 110;
    change.map = 1;
    change.layer = 2;
    EXPECT_TRUE(session->RequestCellChange(change));
    EXPECT_TRUE(session->RequestCellChange(change)); // pending: not sent again
    ClientGameSession::CellChange far = change;
    far.x = 143; // 43 columns away
    EXPECT_FALSE(session->RequestCellChange(far));
    ClientGameSession::CellChange otherMap = change;
    otherMap.map = 2;
    EXPECT_FALSE(session->RequestCellChange(otherMap));
    const Bytes request{1, 120, 0, 110, 0, 2};
    EXPECT_EQ(SentOn(kChannelCellChange), (std::vector<Bytes>{request}));
    Frame(4999);
    EXPECT_EQ(SentOn(kChannelCellChange).size(), 1u);
    Frame(1);
    EXPECT_EQ(SentOn(kChannelCellChange).size(), 2u);

    // Confirmed (y before x on the wire): never sent again.
    Deliver(kChannelCellChangeConfirmedScrambled,
            Scrambled(Byte(1) + Byte(2) + Short(110) + Short(120) + Byte(1) + Byte(1)));
    ASSERT_EQ(session->GetPendingCellChanges().size(), 1u);
    EXPECT_TRUE(session->GetPendingCellChanges()[0].confirmed);
    auto* tileMap = dynamic_cast<CellTileMap*>(session->LoadMap(1)->GetTileMap());
    EXPECT_EQ(tileMap->GetDoorStates().count({120, 110, 2}), 1u);
    Frame(10000);
    EXPECT_EQ(SentOn(kChannelCellChange).size(), 2u);

    // An unconfirmed change is forgotten once the player is far from it.
    ClientGameSession::CellChange second = change;
    second.x = 90;
    EXPECT_TRUE(session->RequestCellChange(second));
    session->GetPlayer()->PlaceAt(session->LoadMap(1), {200, 200, 0});
    Frame(16);
    EXPECT_TRUE(session->GetPendingCellChanges().empty());

    testing::internal::CaptureStderr();
    Deliver(kChannelCellChangeConfirmedScrambled,
            Scrambled(Byte(1) + Byte(0) + Short(600) + Short(5) + Byte(0) + Byte(0)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "game session: cell (5, 600) lies outside map 1; dropped.\n");
}

TEST_F(MapChangeTest, ADoorStateTheMapLacksIsAskedForOnceAndClosedAtOnce)
{
    ASSERT_FALSE(DeliverMapChange(24, Change(1, 100, 100)));
    auto* tileMap = dynamic_cast<CellTileMap*>(session->LoadMap(1)->GetTileMap());
    ASSERT_NE(tileMap, nullptr);

    // Near the player: channel 59 at once, and the door stands closed until the server answers.
    const DoorState asked = tileMap->GetDoorState({105, 96, 1});
    EXPECT_EQ(asked.mode, DoorMode::Closing);
    EXPECT_EQ(asked.value, 0.0f);
    EXPECT_EQ(SentOn(kChannelCellChange), (std::vector<Bytes>{{1, 105, 0, 96, 0, 1}}));
    tileMap->GetDoorState({105, 96, 1});
    EXPECT_EQ(SentOn(kChannelCellChange).size(), 1u);
    ASSERT_EQ(session->GetPendingCellChanges().size(), 1u);

    // Far away (43 rows below): closed locally, nothing sent, nothing kept.
    EXPECT_EQ(tileMap->GetDoorState({100, 143, 0}).mode, DoorMode::Closing);
    EXPECT_EQ(SentOn(kChannelCellChange).size(), 1u);
    EXPECT_EQ(session->GetPendingCellChanges().size(), 1u);

    // Unconfirmed: asked again after 5 s; the answer opens it and ends the asking.
    Frame(5000);
    EXPECT_EQ(SentOn(kChannelCellChange).size(), 2u);
    Deliver(kChannelCellChangeConfirmedScrambled,
            Scrambled(Byte(1) + Byte(1) + Short(96) + Short(105) + Byte(1) + Byte(1)));
    EXPECT_EQ(tileMap->GetDoorState({105, 96, 1}).mode, DoorMode::Opening);
    EXPECT_EQ(tileMap->GetDoorState({105, 96, 1}).value, 1.0f);
    Frame(10000);
    EXPECT_EQ(SentOn(kChannelCellChange).size(), 2u);

    // An answer about a door never asked for asks nothing.
    Deliver(kChannelCellChangeConfirmedScrambled,
            Scrambled(Byte(1) + Byte(0) + Short(101) + Short(102) + Byte(1) + Byte(0)));
    EXPECT_EQ(SentOn(kChannelCellChange).size(), 2u);
    EXPECT_EQ(tileMap->GetDoorState({102, 101, 0}).mode, DoorMode::Closing);
    EXPECT_EQ(session->GetPendingCellChanges().size(), 1u);
}

} // namespace
} // namespace Corvanth
