// A bank deposit, a market purchase, a letter and the taking of an attachment with the test
// game server over the encrypted loopback connection, byte for byte.

#include "game/session/models/ClientContainerModel.h"
#include "game/session/models/ClientMailComposeModel.h"
#include "game/session/models/ClientMarketModel.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/session/support/GameServerSession.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

std::string Step(const char* command, int channel, const ScriptBytes& payload = {})
{
    return std::string(command) + " " + std::to_string(channel) + " " + Hex(payload) + "\n";
}

TEST_F(GameServerSessionTest, BankMarketAndMailRoundTrips)
{
    const ScriptBytes letter = ScriptBytes{3, 0, 0, 0, 0, 2, 3, 5, 0} + Latin1("HiBobHello") + Byte(0);
    LogIn(Step("expect", 100, {68}) + Step("send", 38, Byte(3) + Long(500)) + Step("expect", 17, {68, 3, 0, 100, 0}) +
          Step("expect", 100, {32, 1}) +
          Step("send", 100, Byte(32) + Byte(1) + CompactShort(0) + Byte(9) + Long(250) + Subpacket(Latin1("Ann")) +
                                ItemRecordBytes({})) +
          Step("expect", 100, {34, 1, 0, 9, 0, 0, 2, 0}) + Step("send", 100, {34, 2}) + Step("expect", 100, letter) +
          Step("send", 100, {5}) + Step("expect", 100, {2, 0, 7, 0, 1}) + Step("send", 100, {4, 1}));
    ASSERT_TRUE(PumpUntil([&] { return session->GetContainer() != nullptr; }));
    EXPECT_EQ(session->GetContainer()->GetGold(), 500);
    session->GetContainer()->Deposit(100);

    auto* market = dynamic_cast<ClientMarketModel*>(session->RequestMarket("Weapons"));
    ASSERT_NE(market, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return market->IsCompleted(); }));
    ASSERT_EQ(market->GetCount(), 1);
    EXPECT_EQ(market->GetName(0), u"Ann");
    auto* purchase = dynamic_cast<PurchaseRequest*>(market->Buy(0, 2));
    ASSERT_TRUE(PumpUntil([&] { return purchase->IsCompleted(); }));
    EXPECT_TRUE(purchase->HasSucceeded());

    auto* compose = dynamic_cast<ClientMailComposeModel*>(session->OpenPostOffice());
    compose->SetRecipient(u"Bob");
    compose->SetSubject(u"Hi");
    compose->SetMessage(u"Hello");
    std::string error;
    auto* sent = dynamic_cast<SendMailRequest*>(compose->Send(error));
    ASSERT_NE(sent, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return sent->IsCompleted(); }));
    EXPECT_TRUE(sent->HasSucceeded());

    auto* take = GC::New<TakeAttachmentRequest>(session, 7, 1);
    ASSERT_TRUE(PumpUntil([&] { return take->IsCompleted(); }));
    EXPECT_TRUE(take->HasSucceeded());
    ASSERT_TRUE(ScriptDone());
    EXPECT_EQ(server->GetReceivedOn(17), (std::vector<ScriptBytes>{{68, 3, 0, 100, 0}}));
}

} // namespace
} // namespace Corvanth
