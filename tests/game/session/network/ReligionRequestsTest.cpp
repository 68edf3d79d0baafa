// The religion requests of channel 170, as the server receives them.

#include "game/session/requests/ReligionRequests.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// A table entry past the one-byte field: the online table cannot hold one, so it is made here.
class WideIdRequests final : public ReligionRequests
{
public:
    using ReligionRequests::ReligionRequests;

protected:
    // Protected, so an instance can be neither put on the stack nor deleted by hand; the test
    // makes it with GC::New.
    ~WideIdRequests() override = default;
    // Replaces the name lookup, so any name finds the id 300, while one byte ends at 255.
    std::int32_t FindTargetId(std::u16string_view) const override { return 300; }
};

class ReligionRequestsTest : public ClientSessionTest
{
protected:
    ReligionRequests* Requests()
    {
        // A wrong type is reported with EXPECT_NE because the ASSERT_ macros work only in
        // functions that return void.
        auto* requests = dynamic_cast<ReligionRequests*>(session->CreateReligionRequests());
        EXPECT_NE(requests, nullptr);
        return requests;
    }
};

TEST_F(ReligionRequestsTest, BlessSmiteAndDonateWriteTheirSubCodes)
{
    // Enters Bob as online player 7, the id that Smite must find and send.
    Deliver(kChannelOnlinePlayers, Byte('+') + Byte(7) + Latin1("Bob"));
    ReligionRequests* requests = Requests();
    EXPECT_TRUE(requests->Bless(nullptr));
    // The name matches despite its case and the spaces around it, and only the id 7 goes out.
    EXPECT_TRUE(requests->Smite(nullptr, u" bOb "));
    EXPECT_TRUE(requests->Donate(nullptr, 8'000'000));
    // 8,000,000 is 244 * 32,768 + 4,608: first the count of whole 32,768s, then 4,608 (0x1200)
    // with its low byte first.
    EXPECT_EQ(SentOn(kChannelReligionRequest), (std::vector<Bytes>{{0}, {1, 7}, {2, 244, 0x00, 0x12}}));
}

TEST_F(ReligionRequestsTest, DonationsAreClampedToWhatTheMediumCarries)
{
    struct Case
    {
        std::int64_t amount;
        Bytes sent;
    };
    // Amounts are held between 0 and 8,000,000. The last case is the carry: the low part holds 15
    // bits, so 32,768 becomes 1 and 0.
    const Case cases[] = {{12'000'000, {2, 244, 0x00, 0x12}}, {-5, {2, 0, 0, 0}}, {1, {2, 0, 1, 0}},
                          {32'768, {2, 1, 0, 0}}};
    ReligionRequests* requests = Requests();
    for (const Case& c : cases)
    {
        ClearSent();
        EXPECT_TRUE(requests->Donate(nullptr, c.amount)) << c.amount;
        EXPECT_EQ(SentOn(kChannelReligionRequest), std::vector<Bytes>{c.sent}) << c.amount;
    }
}

TEST_F(ReligionRequestsTest, SmiteOfNoOnlinePlayerOrAWideIdSendsNothing)
{
    Deliver(kChannelOnlinePlayers, Byte('+') + Byte(7) + Latin1("Bob"));
    EXPECT_FALSE(Requests()->Smite(nullptr, u"Zed"));
    EXPECT_FALSE(Requests()->Smite(nullptr, u""));
    // Bob is online as 7, but this lookup gives 300; cut to one byte it would be 44, another
    // player's id.
    auto* wide = GC::New<WideIdRequests>(service->GetClient(), session);
    EXPECT_FALSE(wide->Smite(nullptr, u"Bob"));
    EXPECT_TRUE(SentOn(kChannelReligionRequest).empty());
}

TEST_F(ReligionRequestsTest, AMissingClientOrSessionIsRefused)
{
    EXPECT_THROW(GC::New<ReligionRequests>(nullptr, session), NullPointerException);
    EXPECT_THROW(GC::New<ReligionRequests>(service->GetClient(), nullptr), NullPointerException);
    service->SetClient(nullptr);
    EXPECT_THROW(session->CreateReligionRequests(), NullPointerException);
}

} // namespace
} // namespace Corvanth
