// One trade and one guild round trip with the test game server over the encrypted loopback
// connection: the server's scripted packets build the models, and the models' requests reach the
// server byte for byte.

#include "game/session/handlers/GuildResultHandler.h"
#include "game/session/models/ClientGuildListModel.h"
#include "game/session/models/ClientGuildModel.h"
#include "game/session/models/ClientTradeModel.h"
#include "game/session/support/GameServerSession.h"
#include "net/wire/GameChannels.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Runs a trade and a guild exchange in which scripted packets create the models and calls on those
// models must produce exact request bytes. The joined Step lines go to LogIn, and each test waits
// for a model, acts on it and lets the script finish. The server finishing its script does not
// mean the client has handled the last packet, so the tests pump again before checking its effect.
std::string Step(const char* command, int channel, const ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Hex(payload) + "\n";
}

class ResultRecorder : public virtual GCObject
{
public:
    // Notices arrive with the base argument type, so those that are not guild results are passed
    // over.
    void OnResult(GameSession*, EventArgs& args)
    {
        if (auto* result = dynamic_cast<GuildResultEventArgs*>(&args))
            keys.push_back(result->GetText().GetKey());
    }
    std::vector<std::string> keys;
};

TEST_F(GameServerSessionTest, TradeRoundTripAgreesAndEnds)
{
    // The 70,000 of the trade state returns in the agreement as 2 times 32,768 and a rest of
    // 4,464, which is 0x1170, sent low byte first: 2, 0x70, 0x11. The 7 names the trade in both
    // directions.
    LogIn(Step("expect", 100, {68}) + Step("send", 57, TradeStateRecord(7, 0b100, 70'000)) +
          Step("expect", 16, {43, 2, 7, 2, 0x70, 0x11}) + Step("send", 57, Byte(5) + Byte(1) + Latin1("Done.")) +
          Step("send", 57, {4}));
    ASSERT_TRUE(PumpUntil([&] { return session->GetTrade() != nullptr; }));
    // Held on to because the session gives up its trade on closing, while the test still asks the
    // model whether it is closed.
    ClientTradeModel* trade = session->GetTrade();
    EXPECT_TRUE(trade->IsAccepted(false));
    trade->Accept(true);
    ASSERT_TRUE(ScriptDone());
    ASSERT_TRUE(PumpUntil([&] { return trade->IsClosed(); }));
    EXPECT_EQ(session->GetTrade(), nullptr);
    EXPECT_EQ(hooks.statusTexts, (std::vector<std::u16string>{u"Done."}));
    // The refreshes of the trade tick may come between; the agreement and its refresh come first.
    std::vector<ScriptBytes> requests = server->GetReceivedOn(kChannelUseSkill);
    // The number of refreshes depends on timing, so only a minimum is required. It also protects
    // the access to the first element and the range that starts at the second.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], (ScriptBytes{43, 2, 7, 2, 0x70, 0x11}));
    EXPECT_TRUE(std::all_of(requests.begin() + 1, requests.end(),
                            [](const ScriptBytes& request) { return request == ScriptBytes{43, 0, 7}; }));
}

TEST_F(GameServerSessionTest, GuildRoundTripViewsSetsAMemberAndReportsTheResult)
{
    // Guild 12 travels as 12, 0 in both directions. Changing the rank is expected to be followed
    // by a second {1, 12, 0}, which asks for the guild again.
    LogIn(Step("expect", 100, {68}) +
          Step("send", 69, Byte(0) + Short(12) + LengthName("Alpha") + Byte(0)) + Step("expect", 69, {1, 12, 0}) +
          Step("send", 69, Byte(1) + Byte(0) + LengthName("Alpha") + Byte(3) + Byte(1) + Byte(4) + Byte(9) +
                               LengthName("Ann") + Byte(5) + Byte(1)) +
          Step("expect", 69, {5, 12, 0, 0, 4, 3, 5}) + Step("expect", 69, {1, 12, 0}) + Step("send", 69, {16}));
    auto* results = GC::New<ResultRecorder>();
    session->NoticeReceived().Subscribe<&ResultRecorder::OnResult>(results);
    // The list, and later the guild model, stay null until their packets have been handled.
    ASSERT_TRUE(PumpUntil([&] { return session->GetGuildResults()->GetGuildList() != nullptr; }));
    // Takes the row in the list, not the guild number; row 0 is "Alpha" and sends 12.
    session->GetGuildResults()->GetGuildList()->ViewGuild(0);
    ASSERT_TRUE(PumpUntil([&] { return session->GetGuildResults()->GetGuildModel() != nullptr; }));
    ClientGuildModel* guild = session->GetGuildResults()->GetGuildModel();
    EXPECT_EQ(guild->GetFirstText(), u"Alpha");
    EXPECT_EQ(guild->GetFirstStatus(), 1);
    EXPECT_EQ(guild->GetSecondStatus(), 1);
    ASSERT_EQ(guild->GetMemberCount(), 1);
    guild->SetMemberRank(0, 4, true, true);
    ASSERT_TRUE(ScriptDone());
    EXPECT_EQ(server->GetReceivedOn(kChannelGuildRequest),
              (std::vector<ScriptBytes>{{1, 12, 0}, {5, 12, 0, 0, 4, 3, 5}, {1, 12, 0}}));
    // The closing {16} may still be on its way when the script ends, so the recorded key is
    // awaited.
    ASSERT_TRUE(PumpUntil([&] { return !results->keys.empty(); }));
    EXPECT_EQ(results->keys, (std::vector<std::string>{"Velmor.Game.Guild.Hall.Bought"}));
}

} // namespace
} // namespace Corvanth
