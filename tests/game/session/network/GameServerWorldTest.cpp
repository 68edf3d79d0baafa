// The own character, the world, the party and the prompt against the test game server, one test
// per group.

#include "game/session/party/PartyModel.h"
#include "game/session/support/GameServerSession.h"
#include "net/wire/GameChannels.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Builds script lines for the test game server, each a command, a channel number and a payload in
// hex, and checks what the session makes of the packets they describe. Each test logs in with a
// script that begins with kInGame, so the own player exists before the packets under test go out.
// ScriptDone tells that the server has played its part. Where a sent packet gets no answer,
// PumpUntil keeps the session running until its effect shows, since a packet that was sent need
// not have been handled yet.
std::string Step(const char* command, int channel, const ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Hex(payload) + "\n";
}

// The session exists and has made the own player (its first position report arrived).
const std::string kInGame = Step("expect", 100, {68}) + Step("expect", 4);

TEST_F(GameServerSessionTest, OwnCharacterNumbersArriveAndSafeGoesBack)
{
    ScriptBytes stats = Short(3);
    for (int i = 0; i < 24; ++i)
        stats = stats + CompactShort(static_cast<std::uint16_t>(i == 0 ? 16384 : 5));
    LogIn(kInGame +
          Step("send-scrambled", 72,
               CompactShort(100) + CompactShort(80) + CompactShort(50) + CompactShort(40) + CompactShort(30) +
                   CompactShort(20)) +
          Step("send", 13, stats) + Step("send", 33, Short(10) + Long(1234)) + Step("send", 186, {1}) +
          Step("expect", 186, {1}));
    // No pumping is needed here: the script ends by expecting 186 back from the client, and that
    // answer comes after the number packets sent before it.
    ASSERT_TRUE(ScriptDone());
    Model::Player* player = session->GetPlayer();
    EXPECT_EQ(player->GetIntProperty("Regen Health"), 80);
    EXPECT_EQ(player->GetIntProperty("Strength"), -1);
    // 2500 is none of the values the script sends, unlike the experience of 1234, which arrives as
    // it stands.
    EXPECT_EQ(player->GetIntProperty("Experience to Next Level"), 2500);
    EXPECT_EQ(player->GetIntProperty("Experience"), 1234);
}

TEST_F(GameServerSessionTest, AMapChangePlacesThePlayerAndCellChangesAreSent)
{
    std::filesystem::create_directories(folder.Path() / "Maps");
    std::filesystem::copy_file(VELMOR_SOURCE_DIR "/data/Maps/nm1.map", folder.Path() / "Maps/nm1.map");
    // The script stops at the expected packet on channel 59, so the confirmation on 91 can't
    // overtake the request made below. That confirmation holds y before x, 41 and then 31, while
    // the request holds x before y.
    LogIn(kInGame + Step("send-scrambled", 75, Short(1) + Short(30) + Short(40) + Byte(0) + Byte(1)) +
          Step("expect", 4, Byte(8) + CompactShort(30) + CompactShort(40)) + Step("expect", 59) +
          Step("send-scrambled", 91, Byte(1) + Byte(0) + Short(41) + Short(31) + Byte(1) + Byte(1)));
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            std::int32_t map = -1;
            return session->GetCurrentMap(map) && map == 1;
        }));
    ClientGameSession::CellChange change;
    change.x = 31;
    change.y = 41;
    change.map = 1;
    EXPECT_TRUE(session->RequestCellChange(change));
    // This has to follow RequestCellChange, because the script can't end before the client has
    // sent its packet on 59.
    ASSERT_TRUE(ScriptDone());
    ASSERT_TRUE(PumpUntil([&] { return session->GetPendingCellChanges().at(0).confirmed; }));
    EXPECT_EQ(server->GetReceivedOn(kChannelCellChange), (std::vector<ScriptBytes>{{1, 31, 0, 41, 0, 0}}));
}

TEST_F(GameServerSessionTest, OnlineTablePartyAndPrompt)
{
    LogIn(kInGame + Step("send", 4, Byte('L') + Byte(1)) +
          Step("send", 4, Byte('+') + Byte(2) + Latin1("Bob")) + Step("send", 37, Byte('!') + Byte(1)) +
          Step("send", 37, Byte('!') + Byte(2)) + Step("send", 48, Latin1("Deny")) +
          Step("send", 183, Byte(0) + Short(12) + Byte(0x02)));
    ASSERT_TRUE(ScriptDone());
    // The prompt is the last packet of the script, so once it is active the table and party
    // packets before it have been handled as well.
    ASSERT_TRUE(PumpUntil([&] { return session->GetPrompt().active; }));
    // The table got "Bob", so the lookup ignores case.
    EXPECT_EQ(session->FindPlayerId(u"bob"), 2);
    EXPECT_EQ(session->GetParty()->GetCount(), 2u);
    EXPECT_TRUE(session->GetPlayer()->IsInParty());
    EXPECT_FALSE(session->GetParty()->IsAccepting());
    EXPECT_EQ(session->GetPrompt().text, u"Please right click a player.");
}

TEST_F(GameServerSessionTest, EnvironmentChannels)
{
    LogIn(kInGame + Step("send", 9, {131}) + Step("send", 80, Byte(2) + Short(32767)) +
          Step("send", 85, Short(3) + Short(4) + Short(5)) + Step("send", 111, {1, 0, 2, 0, 0, 30, 0}) +
          Step("send", 34, {58, 222}) + Step("send", 171, {1}));
    ASSERT_TRUE(ScriptDone());
    ASSERT_TRUE(PumpUntil([&] { return session->GetCalendarDay() == 2; }));
    EXPECT_FLOAT_EQ(session->GetBrightness(), 0.6f);
    std::uint8_t kind = 0;
    float intensity = 0.0f;
    session->GetWeather(kind, intensity);
    EXPECT_EQ(kind, 2);
    // The 32767 sent with the weather is the largest signed short and stands for full intensity,
    // 1.0.
    EXPECT_FLOAT_EQ(intensity, 1.0f);
    EXPECT_EQ(session->GetMusicPath(), "MusDir/m3.mid");
    EXPECT_EQ(session->GetYear(), 1);
    float sway = 0.0f;
    float shake = 0.0f;
    session->GetCountdowns(sway, shake);
    EXPECT_FLOAT_EQ(sway, 0.9f);
    EXPECT_NEAR(shake, 9.99f, 0.01f);
}

} // namespace
} // namespace Corvanth
