// The feature requests of channel 100: their replies, failure texts and order, with the
// take-attachment request reaching the recording server.

#include "core/GC.h"
#include "game/session/requests/FeatureRequest.h"
#include "game/session/support/SessionRecorders.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Checks how waiting feature requests end when replies arrive on their channel. A test creates a
// request, the recorder subscribes to its events and writes each outcome as a line of text, and a
// delivered reply then either finishes the request or passes it by. The recorder is shared by the
// requests of one test, so its list also shows the order of events, and it must be cleared between
// cases. A separate channel taker shows which replies the requests left alone.
class RequestRecorder : public virtual GCObject
{
public:
    // Must be called before the reply is delivered, since outcomes raised earlier are not
    // recorded. The taken event is not covered here; the attachment test subscribes to it
    // separately.
    void Watch(FeatureRequest* request)
    {
        request->Completed().Subscribe<&RequestRecorder::OnCompleted>(this);
        request->Failed().Subscribe<&RequestRecorder::OnFailed>(this);
    }
    void OnCompleted() { outcomes.push_back("completed"); }
    void OnFailed(TextEventArgs& args) { outcomes.push_back("failed: " + args.GetText()); }
    void OnTaken() { outcomes.push_back("taken"); }

    // In order of arrival, which lets a test prove that one event came before another.
    std::vector<std::string> outcomes;
};

class FeatureRequestsTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        ClientSessionTest::SetUp();
        recorder = GC::New<RequestRecorder>();
    }
    // Fits requests built from the session alone. TakeAttachmentRequest needs more arguments, so
    // its test creates and watches it by hand.
    template <typename Request>
    Request* Make()
    {
        auto* request = GC::New<Request>(session);
        recorder->Watch(request);
        return request;
    }

    RequestRecorder* recorder = nullptr;
};

TEST_F(FeatureRequestsTest, RepliesFinishTheirRequestWithTheirTexts)
{
    // The kind picks the request class: 0 purchase, 1 sale, 2 mail. For the first two, the reply's
    // first byte is 34 or 33 and the second is the result; mail replies start with the result
    // itself. An unlisted result such as {34, 7} gives the general failure text, while {33, 121}
    // and {27} carry their own.
    const struct
    {
        int kind;
        ScriptBytes reply;
        const char* outcome;
    } cases[] = {
        {0, {34, 0}, "failed: @lang:Inventory/No Room"},
        {0, {34, 1}, "failed: @lang:Purchasing/Not Enough Money"},
        {0, {34, 2}, "completed"},
        {0, {34, 3}, "failed: @lang:Purchasing/No Longer For Sale"},
        {0, {34, 7}, "failed: Completion failed."},
        {1, {33, 1}, "failed: @lang:Selling/Market/Cannot Afford Tax"},
        {1, {33, 3}, "completed"},
        {1, {33, 111}, "failed: @lang:Selling/Market/Cannot Afford Citizen Tax"},
        {1, Byte(33) + Byte(121) + Latin1("xyz"), "failed: xyz"},
        {1, {33, 122}, "failed: "},
        {1, {33, 9}, "failed: Completion failed."},
        {2, {5}, "completed"},
        {2, {6}, "failed: @lang:Mail.Sending.CantSendToSelf"},
        {2, {7}, "failed: @lang:Mail.Sending.CantAffordToSend"},
        {2, {14}, "failed: @lang:Mail.Sending.RecipientNotFound"},
        {2, Byte(27) + Latin1("Mailbox full."), "failed: Mailbox full."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.outcome);
        recorder->outcomes.clear();
        // The casts give the three branches one common type, which the conditional operator needs.
        FeatureRequest* request = c.kind == 0   ? static_cast<FeatureRequest*>(Make<PurchaseRequest>())
                                  : c.kind == 1 ? static_cast<FeatureRequest*>(Make<SellRequest>())
                                                : static_cast<FeatureRequest*>(Make<SendMailRequest>());
        Deliver(kChannelFeatureReply, c.reply);
        EXPECT_EQ(recorder->outcomes, (std::vector<std::string>{c.outcome}));
        // Completed means finished, so this holds for the failures too; HasSucceeded tells the two
        // apart.
        EXPECT_TRUE(request->IsCompleted());
        // Finished requests listen no more.
        Deliver(kChannelFeatureReply, c.reply);
        EXPECT_EQ(recorder->outcomes.size(), 1u);
    }
}

// The taker counts what the mail request leaves: {8} is no mail result and {33, 3} belongs to a
// sale. The {5} would complete the mail on channel 100, but on channel 16 it reaches neither, so
// the count stays at 2.
TEST_F(FeatureRequestsTest, RepliesOfOtherKindsAreLeftForOthers)
{
    auto* mail = Make<SendMailRequest>();
    auto* taker = GC::New<ChannelTaker>(session, 100);
    taker->StartListening();
    Deliver(kChannelFeatureReply, {8});
    Deliver(kChannelFeatureReply, {33, 3});
    Deliver(16, {5});
    EXPECT_EQ(taker->taken, 2);
    EXPECT_FALSE(mail->IsCompleted());
    taker->StopListening();
}

// One reply finishes one request: the failure {34, 1} goes to the older purchase, and the younger
// still waits to receive the success {34, 2}.
TEST_F(FeatureRequestsTest, TheOlderOfTwoWaitingPurchasesTakesTheFirstReply)
{
    auto* older = Make<PurchaseRequest>();
    auto* younger = Make<PurchaseRequest>();
    Deliver(kChannelFeatureReply, {34, 1});
    EXPECT_TRUE(older->IsCompleted());
    EXPECT_FALSE(older->HasSucceeded());
    EXPECT_FALSE(younger->IsCompleted());
    Deliver(kChannelFeatureReply, {34, 2});
    EXPECT_TRUE(younger->HasSucceeded());
}

TEST_F(FeatureRequestsTest, TakeAttachmentSendsItsRequestAndWaitsForItsOwnItem)
{
    // Drops what the session has sent so far, so that the comparison below sees this request
    // alone.
    ClearSent();
    auto* take = GC::New<TakeAttachmentRequest>(session, 40'000, 3);
    recorder->Watch(take);
    take->Taken().Subscribe<&RequestRecorder::OnTaken>(recorder);
    // The request goes out on construction. The number 40,000 is split into 1 times 32,768 and a
    // rest of 7,232, which is 0x1C40 and travels low byte first; the closing 3 is the item.
    EXPECT_EQ(SentOn(kChannelFeatureRequest), (std::vector<Bytes>{{2, 1, 0x40, 0x1C, 3}}));

    auto* taker = GC::New<ChannelTaker>(session, 100);
    taker->StartListening();
    // This reply names item 2 while the request waits for item 3, so it passes on to the taker.
    Deliver(kChannelFeatureReply, {4, 2});
    EXPECT_EQ(taker->taken, 1);
    EXPECT_TRUE(recorder->outcomes.empty());
    Deliver(kChannelFeatureReply, {4, 3});
    // The taken event comes before the completion.
    EXPECT_EQ(recorder->outcomes, (std::vector<std::string>{"taken", "completed"}));
    taker->StopListening();

    auto* full = GC::New<TakeAttachmentRequest>(session, 1, 0);
    recorder->outcomes.clear();
    recorder->Watch(full);
    // The failure {3} names no item and still ends the waiting request.
    Deliver(kChannelFeatureReply, {3});
    EXPECT_EQ(recorder->outcomes, (std::vector<std::string>{"failed: @lang:Inventory/No Room"}));
    auto* any = GC::New<TakeAttachmentRequest>(session, 1, 4);
    // The success {11} names no item either, so it completes a request for item 4.
    Deliver(kChannelFeatureReply, {11});
    EXPECT_TRUE(any->HasSucceeded());
}

} // namespace
} // namespace Corvanth
