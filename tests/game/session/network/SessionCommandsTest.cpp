// The commands that the session itself sends, as the server receives them.

#include "game/session/support/SessionTestSupport.h"
#include "net/wire/GameChannels.h"
#include "support/ExpectThrowText.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

class SessionCommandsTest : public ClientSessionTest
{
protected:
    // Puts the own player on the numbered map at (10, 10, 0).
    void PlacePlayerOnMap(std::int32_t map)
    {
        // The map's number is set before the player stands on it; SendSpawn is tested against this
        // number.
        auto* tileMap = GC::New<BlankTileMap>(TileRectangle{0, 0, 64, 64});
        tileMap->SetId(map);
        auto* space = GC::New<GridSpace>(tileMap);
        space->Initialize(session->GetSprites());
        session->GetPlayer()->PlaceAt(space, {10, 10, 0});
        // Drops whatever placing the player may have sent, so the tests see their own packets
        // alone.
        ClearSent();
    }
};

TEST_F(SessionCommandsTest, StatsByTheirExactNames)
{
    session->RaiseStat("Magic");
    session->RaiseStat("Strength");
    // The letter 'A', then one for the stat: 'E' for Magic and 'A' for Strength.
    EXPECT_EQ(SentOn(kChannelRaiseStat), (std::vector<Bytes>{{65, 69}, {65, 65}}));
    // Names are matched with their case, and a refused one sends nothing, as the unchanged count
    // shows.
    ExpectThrowText<std::invalid_argument>([&] { session->RaiseStat("magic"); }, "stat: Unrecognized stat.");
    EXPECT_EQ(SentOn(kChannelRaiseStat).size(), 2u);
}

TEST_F(SessionCommandsTest, PositionCommandKeepsToTheWireRange)
{
    EXPECT_TRUE(session->SendPositionCommand(32767, 0, 255));
    // One past the limit on each side: positions go from 0 to 32767 and the last value to 255.
    EXPECT_FALSE(session->SendPositionCommand(32768, 0, 0));
    EXPECT_FALSE(session->SendPositionCommand(0, -1, 0));
    EXPECT_FALSE(session->SendPositionCommand(0, 0, 256));
    // Only the accepted call was sent: 'P', then 32767 as FF 7F with the low byte first.
    EXPECT_EQ(SentOn(kChannelCommand), (std::vector<Bytes>{{80, 0xFF, 0x7F, 0, 0, 255}}));
}

TEST_F(SessionCommandsTest, SpawnNamesAreCutOrPaddedToSixteenAndOnlyTheCurrentMapIsSent)
{
    PlacePlayerOnMap(3);
    SpawnInfo spawn;
    // The first value is the map number and matches the player's map 3.
    spawn.values = {3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case
    {
        std::u16string name;
        std::string field;
    };
    for (const Case& test :
         {Case{u"Twentycharacternamex", "Twentycharactern"}, Case{u"Rat", "Rat             "}})
    {
        spawn.firstText = test.name;
        session->SendSpawn(spawn);
        const std::vector<Bytes> sent = SentOn(kChannelSpawnSave);
        ASSERT_FALSE(sent.empty());
        const Bytes& record = sent.back();
        // The name follows 1 + 2 + 1 + 14 = 18 bytes and fills 16, so it is read from 18 up to 34.
        ASSERT_EQ(record.size(), 1u + 2 + 1 + 14 + 16 + 2);
        EXPECT_EQ(std::string(record.begin() + 18, record.begin() + 34), test.field);
    }
    // Map 4 is not the player's map, so the count stays at the two records sent above.
    spawn.values[0] = 4;
    session->SendSpawn(spawn);
    EXPECT_EQ(SentOn(kChannelSpawnSave).size(), 2u);
}

TEST_F(SessionCommandsTest, RunStateAndSafeFlagChangesOfTheOwnPlayerAreSent)
{
    Model::Player* player = session->GetPlayer();
    ClearSent();
    player->SetIntProperty("Run Desired", 1);
    EXPECT_EQ(SentOn(kChannelRunOn), (std::vector<Bytes>{{81}}));
    // Run Mode turning 1 sends the run-off command, and the last check shows that it sends no
    // second run-on.
    player->SetIntProperty("Run Mode", 1);
    EXPECT_EQ(SentOn(kChannelRunOff), (std::vector<Bytes>{{81}}));
    player->SetIntProperty("Safe", 1);
    player->SetIntProperty("Safe", 0);
    // Only the integer property counts; a string under the same name adds no third packet.
    player->SetStringProperty("Safe", u"text changes are not sent");
    EXPECT_EQ(SentOn(kChannelSafeRequest), (std::vector<Bytes>{{1}, {0}}));
    EXPECT_EQ(SentOn(kChannelRunOn).size(), 1u);
}

TEST_F(SessionCommandsTest, ChatGoesOutOnChannelOneAndTheWhoListIsAChatLine)
{
    session->SendChat(u"TELL Bob  hi");
    session->SendChat(u"");
    session->RequestWhoList();
    // The command word is put in lower case and the double space becomes one, while the name keeps
    // its capital. An empty line still goes out as an empty packet.
    EXPECT_EQ(SentOn(kChannelChatLine),
              (std::vector<Bytes>{Bytes{'t', 'e', 'l', 'l', ' ', 'B', 'o', 'b', ' ', 'h', 'i'}, Bytes{},
                                  Bytes{'w', 'h', 'o'}}));
}

TEST_F(SessionCommandsTest, OwnEquipmentIsAskedOnlyForTheOwnPlayer)
{
    Model::Player* player = session->GetPlayer();
    // A second player made from the same template is not the session's own, so only the next call
    // sends.
    session->SendChannel71ForOwnPlayer(Model::Player::CreatePlayer(session->GetPlayerTemplate()));
    session->SendChannel71ForOwnPlayer(player);
    EXPECT_EQ(SentOn(kChannelOwnEquipmentRequest), (std::vector<Bytes>{{0}}));
}

} // namespace
} // namespace Corvanth
