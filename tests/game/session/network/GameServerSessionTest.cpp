// The session against the test game server, one test per group of behaviour.

#include "game/session/support/GameServerSession.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Covers the session's login and keep-alive traffic, the messages and events it makes from server
// packets, and the packets its commands produce. Each test joins its Step lines into a script for
// LogIn, then either waits for recorded events or calls the session in script order. ScriptDone
// tells whether the server got through all its steps. Received data is checked through the
// session, the event recorder and the hooks.
std::string Step(const char* command, int channel, const ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Hex(payload) + "\n";
}

TEST_F(GameServerSessionTest, TheSessionAsksForItsMaskReportsItsPlaceAndKeepsTheConnectionAlive)
{
    LogIn(Step("expect", 100, {68}) + Step("expect", 4) + Step("expect", 22, {0x2E}));
    EXPECT_TRUE(PumpUntil([&] { return session->GetChatNotificationMask() == 0x0102; }));
    // The keep-alive depends on the test clock, so moving it forward brings the packet on without
    // a real wait. The script can finish only after this step.
    clock.Advance(20'000);
    ASSERT_TRUE(ScriptDone());
    EXPECT_EQ(server->GetReceivedOn(kChannelKeepAlive), (std::vector<ScriptBytes>{{0x2E}}));
}

TEST_F(GameServerSessionTest, ServerMessagesArriveAsTheirKeys)
{
    // Five packets on five channels should give five messages in the same order. The number can
    // select the key: {4, 39, 0} holds 39 low byte first and becomes "Velmor.StatusMessage.39".
    // The last packet is plain text, so its key is empty.
    LogIn(
        Step("expect", 100, {68}) +
        Step("send", 65, Byte(3) + Short(3) + ChatValue(u"[GM] Ann") + ChatValue(u"hi")) +
        Step("send-scrambled", 83, Byte(0) + Short(40)) + Step("send", 42, {4, 39, 0}) +
        Step("send", 247, Byte(1) + Subpacket(Latin1("Bob")) + Subpacket(Latin1("Rat")) + CompactShort(12)) +
        Step("send", 1, Byte(6) + Latin1("Plain")));
    ASSERT_TRUE(ScriptDone());
    // Wait for the messages themselves, because the script can end before the client has handled
    // the last packets. The loop below indexes all five.
    ASSERT_TRUE(PumpUntil([&] { return events->messages.size() == 5; }));
    const std::vector<std::string> keys = {"Velmor.Chat.Tell.Receive", "Inventory/No Room",
                                           "Velmor.StatusMessage.39", "Game.Combat.Attack.Critical", ""};
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(events->messages[i].text.GetKey(), keys[i]);
    EXPECT_EQ(events->messages[0].text.GetValues().at(u"Sender"), u"[GM] Ann");
    EXPECT_EQ(events->messages[0].colour, "White");
    EXPECT_EQ(events->messages[1].colour, "Plum");
    // The damage is sent as a number, 12, but is kept among the message values as text.
    EXPECT_EQ(events->messages[3].text.GetValues().at(u"Damage"), u"12");
    EXPECT_EQ(events->messages[4].colour, "Gold");
}

TEST_F(GameServerSessionTest, TagsNoticeSignalPingAndSpawnRecord)
{
    // The notice needs the own player, which the first update makes.
    LogIn(Step("expect", 100, {68}) + Step("expect", 4) + Step("send", 81, {1}) + Step("send", 182) +
          Step("send", 88, Latin1("Hear ye")) + Step("send", 155) +
          Step("send", 45,
               Byte(1) + Short(2) + ScriptBytes(14, 0) + Latin1("Boar") + ScriptBytes(12, ' ') + Byte(1) +
                   Byte(2)) +
          Step("send", 151, Byte(1) + CompactShort(2) + CompactShort(3)));
    ASSERT_TRUE(ScriptDone());
    ASSERT_TRUE(PumpUntil([&] { return events->spawns.size() == 1; }));
    EXPECT_TRUE(session->HasTag("GM"));
    EXPECT_TRUE(session->HasTag("Citizen"));
    EXPECT_EQ(hooks.notices, (std::vector<std::u16string>{u"Hear ye"}));
    EXPECT_EQ(events->serverSignals, 1);
    // The name was sent as "Boar" and twelve spaces, filling 16 bytes; the padding is gone from
    // the text.
    EXPECT_EQ(events->spawns[0].firstText, u"Boar");
    // The own player lies in no space yet, so the ping has no place to mark.
    EXPECT_TRUE(events->pings.empty());
}

TEST_F(GameServerSessionTest, CommandsReachTheServer)
{
    // One line for each call below, in the same order, so a new call needs its line at the
    // matching place. Coordinates go low byte first: the last step holds 5, 0 and 6, 0, then a
    // single byte for the 0.
    LogIn(Step("expect", 100, {68}) + Step("expect", 12, {65, 69}) + Step("expect", 21, {76}) +
          Step("expect", 21, {70}) + Step("expect", 1, Latin1("say hi")) + Step("expect", 69, {0}) +
          Step("expect", 28, {1, 2, 0}) + Step("expect", 30, {81}) + Step("expect", 31, {81}) +
          Step("expect", 186, {1}) + Step("expect", 100, {0}) + Step("expect", 71, {0}) +
          Step("expect", 16, {43, 251, 0xFF}) + Step("expect", 21, {80, 5, 0, 6, 0, 0}));
    session->RaiseStat("Magic");
    session->SendChannel21Code76();
    session->SendChannel21Toggle(true);
    // The capital letter and the double space are deliberate: the server must receive "say hi".
    session->SendChat(u"Say  hi");
    session->RequestGuildList();
    session->SendSpawnSearch(1, 2);
    Model::Player* player = session->GetPlayer();
    // No send is called here. Setting these three properties is what makes the packets on channels
    // 30, 31 and 186.
    player->SetIntProperty("Run Desired", 1);
    player->SetIntProperty("Run Mode", 1);
    player->SetIntProperty("Safe", 1);
    session->OpenMailbox();
    session->SendChannel71ForOwnPlayer(player);
    session->RequestTrade(player); // no server id yet: the low byte of -1
    session->SendPositionCommand(5, 6, 0);
    EXPECT_TRUE(ScriptDone());
}

} // namespace
} // namespace Corvanth
