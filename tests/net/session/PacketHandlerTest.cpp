/*
 * Tests how an incoming packet is offered to the waiting reply handlers before the session's own
 * dispatch. Handlers subscribe to the session's packet event and are asked in the order they
 * joined; the first to accept ends the search, and a packet nobody accepts goes to the session,
 * whose fake records the channel and first byte. A handler leaves the list once it has its reply,
 * which also lets the collector free it. The tests cover refused packets, misuse, failing packets,
 * collections and requests that cannot be sent.
 */
#include "net/session/PacketHandler.h"

#include "net/support/GameSessionTestSupport.h"
#include "net/support/StageTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "net/session/GmUploadQuery.h"
#include "net/session/NpcScriptLoader.h"
#include "net/session/NpcScriptUpload.h"
#include "net/wire/GameChannels.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Waits for one reply on its channel, reads its first byte and stops listening.
class ReplyHandler final : public UpdateHandler
{
public:
    ReplyHandler(GameSession* session, int channel) : UpdateHandler(session), m_channel(channel) {}

    bool HandlePacket(NetworkPacketEventArgs& args) override
    {
        ipacket packet;
        // Reading moves a packet's position, so the handler works on a copy and leaves the offered
        // packet unread for whoever comes next.
        CopyPacket(*args.GetPacket(), packet);
        // Returning false passes the packet on; returning true at the end keeps it from later
        // handlers and the session.
        if (packet.GetChannel() != m_channel)
            return false;
        // Reads the whole reply, so that a declined packet would show a moved read position.
        received.push_back(packet.ReadByte());
        while (packet.HasMore())
            packet.ReadByte();
        // Unsubscribes while the packet event is still being raised, so the event must stand
        // changes to its list during a call.
        StopListening();
        return true;
    }

    std::vector<int> received;
    int started = 0;
    int stopped = 0;

protected:
    void OnStartListening() override { ++started; }
    void OnStopListening() override { ++stopped; }

private:
    int m_channel;
};

class PacketHandlerTest : public CollectingTest
{
protected:
    void SetUp() override
    {
        service = neighbours.MakeService();
        session = GC::New<FakeGameSession>(service, service->GetInitializationStage());
    }

    // Construction alone does not subscribe a handler; StartListening does. From then on the
    // subscription keeps it alive, so the plain pointer stays valid until the handler stops
    // listening and a collection runs.
    ReplyHandler* Listen(int channel)
    {
        ReplyHandler* handler = GC::New<ReplyHandler>(session, channel);
        handler->StartListening();
        return handler;
    }

    FakeNeighbours neighbours;
    ClientNetService* service = nullptr;
    FakeGameSession* session = nullptr;
};

TEST_F(PacketHandlerTest, WithoutHandlersTheSessionDispatchSeesEveryPacket)
{
    Deliver(*session, kChannelVitals, {1});
    Deliver(*session, kChannelCreatureRecords, {});
    ipacket packet(5, "\x07", 1);
    NetworkPacketEventArgs args(&packet);
    // Offering a packet only asks the handlers. It returns false and does not dispatch, so this
    // packet is absent from the list below, where -1 marks the packet without a payload.
    EXPECT_FALSE(session->OfferPacket(args));
    EXPECT_EQ(session->dispatched, (std::vector<FakeGameSession::Dispatched>{{5, 1}, {6, -1}}));
}

TEST_F(PacketHandlerTest, OlderHandlerTakesTheFirstReplyAndTheYoungerTheNext)
{
    ReplyHandler* older = Listen(76);
    ReplyHandler* younger = Listen(76);
    // Both wait on channel 76, and just the older one may take this reply; otherwise two requests
    // of the same kind would both be answered by the first reply.
    Deliver(*session, kChannelNpcScriptLoadReply, {1, 9});
    EXPECT_EQ(older->received, std::vector<int>{1});
    EXPECT_TRUE(younger->received.empty());
    Deliver(*session, kChannelNpcScriptLoadReply, {2});
    EXPECT_EQ(younger->received, std::vector<int>{2});
    EXPECT_EQ(older->received, std::vector<int>{1});
    // Both consumed their replies and left the list: the third reply is the session's.
    Deliver(*session, kChannelNpcScriptLoadReply, {3});
    EXPECT_EQ(session->dispatched, (std::vector<FakeGameSession::Dispatched>{{76, 3}}));
    EXPECT_FALSE(session->RequestPacket().HasHandlers());
    EXPECT_EQ(older->started, 1);
    EXPECT_EQ(older->stopped, 1);
}

TEST_F(PacketHandlerTest, DeclinedPacketReachesTheNextHandlerAndSessionUnread)
{
    // This handler joins first and is asked first, so it has to decline before the waiting one
    // sees the packet. First bytes of 4 and later 8 show that nothing was read on the way.
    ReplyHandler* other = Listen(89);
    ReplyHandler* waiting = Listen(76);
    Deliver(*session, kChannelNpcScriptLoadReply, {4, 5, 6});
    EXPECT_EQ(waiting->received, std::vector<int>{4});
    Deliver(*session, kChannelPlayerDeath, {8, 9});
    EXPECT_EQ(session->dispatched, (std::vector<FakeGameSession::Dispatched>{{12, 8}}));
    EXPECT_TRUE(other->received.empty());
    // The unanswered handler for channel 89 is still subscribed; declining does not end its wait.
    EXPECT_TRUE(session->RequestPacket().HasHandlers());
}

// Starting and stopping must be strictly paired: a second call of either kind throws and is not
// ignored. A handler also cannot be made without a session.
TEST_F(PacketHandlerTest, SubscribingTwiceOrRemovingTwiceIsRefused)
{
    ReplyHandler* handler = Listen(76);
    EXPECT_THROW(handler->StartListening(), std::exception);
    handler->StopListening();
    EXPECT_THROW(handler->StopListening(), std::exception);
    EXPECT_THROW(GC::New<ReplyHandler>(nullptr, 1), NullPointerException);
}

TEST_F(PacketHandlerTest, FailingPacketIsLoggedAndTheSessionCarriesOn)
{
    // The fake's dispatch throws on this channel. OnPacketReceived must catch that, log one line
    // and drop the packet, so that one bad packet does not stop those after it.
    ipacket bad(FakeGameSession::kFailingChannel, "", 0);
    NetworkPacketEventArgs badArgs(&bad);
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(session->OnPacketReceived(badArgs));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "game session: packet of channel 66 dropped: broken reply\n");
    ipacket good(7, "\x02", 1);
    NetworkPacketEventArgs goodArgs(&good);
    session->OnPacketReceived(goodArgs);
    EXPECT_EQ(session->dispatched, (std::vector<FakeGameSession::Dispatched>{{7, 2}}));
}

TEST_F(PacketHandlerTest, SubscribedHandlerStaysAliveThroughCollections)
{
    ReplyHandler* handler = Listen(76);
    WeakReference* weak = GC::GetWeakReference(handler);
    // The handler is not among the roots, so only its subscription to the session can keep it
    // alive here.
    CollectWithRoots(session, weak);
    ASSERT_NE(weak->Get(), nullptr);
    Deliver(*session, kChannelNpcScriptLoadReply, {1});
    // The reply made the handler unsubscribe, so nothing reachable holds it any longer and this
    // collection frees it.
    CollectWithRoots(session, weak);
    EXPECT_EQ(weak->Get(), nullptr);
}

// The fixture's session has no network client, so each request fails while sending, at a point
// where its handler may already be listening. The request must take the handler off the list again
// before the exception leaves it.
TEST_F(PacketHandlerTest, RequestsRefusedWithoutAClientLeaveNoHandlerBehind)
{
    struct Case
    {
        const char* name;
        std::function<void()> request;
        std::uint8_t replyChannel;
    };
    NpcScriptInfo script;
    script.script = u"x";
    const std::uint8_t bytes[] = {1, 2, 3};
    // The lambdas capture the session, script and bytes by reference, so these must outlive the
    // loop that calls them.
    const Case cases[] = {
        {"script load", [&] { session->RequestNpcScript(u"Guard"); }, 76},
        {"script save", [&] { session->NewNpcScriptUpload()->Send(script); }, 89},
        {"GM upload", [&] { session->StartGmUpload(1, 2, bytes); }, 97},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One session serves all the cases, so packets recorded for the previous case must go
        // first.
        session->dispatched.clear();
        EXPECT_THROW(c.request(), NullPointerException);
        EXPECT_FALSE(session->RequestPacket().HasHandlers());
        // The later reply is the session's own, and no freed or idle handler takes it.
        CollectWithRoots(session);
        // The collection before this frees abandoned handlers, so a subscription left behind would
        // show up now by taking the reply or by calling a freed object.
        Deliver(*session, c.replyChannel, {0});
        EXPECT_EQ(session->dispatched, (std::vector<FakeGameSession::Dispatched>{{c.replyChannel, 0}}));
    }
}

} // namespace
} // namespace Corvanth
