/*
 * Drives client and server hosts over real loopback sockets and checks the bytes they put on the
 * wire, the numeric results they return and the callbacks they raise. A host does its network work
 * while it is pumped, so a test starts one, connects or accepts, then pumps in a loop until a
 * recorder or a raw socket shows the expected result. Where both ends are hosts, both are pumped
 * from the same loop. Time is driven by hand: the second tick releases closed connections and the
 * minute tick publishes statistics. Sending needs an occupied slot, and a slot stays occupied
 * after its connection closes until the next second tick.
 */
#include "net/wire/NetHost.h"

#include "net/support/LoopbackSupport.h"
#include "net/wire/NetConnection.h"
#include "support/Patience.h"

#include <gtest/gtest.h>
#include <memory>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Hosts come from the NetHost factory functions and have to go back through NetHost::Destroy, so
// the smart pointer must not fall back to plain delete.
struct HostDeleter
{
    void operator()(NetHost* host) const { NetHost::Destroy(host); }
};
using HostPtr = std::unique_ptr<NetHost, HostDeleter>;

// Returns a started client host with the given number of connection slots and no owner timer
// interval.
HostPtr Client(int slots = 1)
{
    HostPtr host(NetHost::CreateClient(slots));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return the host.
    EXPECT_EQ(NetHost::Start(host.get(), 0), 0);
    return host;
}

// Pins the frame layout: a length, one channel byte, then the payload. A client's length counts
// the payload alone, while a server's length also counts the channel byte.
TEST(NetHostTest, FrameHeaderDependsOnLengthAndMode)
{
    struct Case
    {
        NetMode sender;
        int payload;
        Bytes header;
    };
    // A length up to 127 takes one byte with the top bit set, and a longer one takes two bytes,
    // high byte first. A client payload of 127 gives 0x80 | 127 = 0xFF and one of 128 gives 0x00
    // 0x80. A server adds one for the channel, so 126 already gives 0xFF and 127 gives 0x00 0x80.
    const Case cases[] = {
        {NetMode::Client, 127, {0xFF}}, {NetMode::Client, 128, {0x00, 0x80}},
        {NetMode::Client, 0, {0x80}},   {NetMode::Server, 127, {0x00, 0x80}},
        {NetMode::Server, 126, {0xFF}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.payload);
        const Bytes payload(static_cast<std::size_t>(c.payload), 0x5A);
        // An empty vector may hand out a null pointer, so the case without payload borrows the
        // header's address. Its length is 0, so no byte of it belongs in the frame.
        const std::uint8_t* bytes = c.payload > 0 ? payload.data() : c.header.data();
        Bytes wire;
        if (c.sender == NetMode::Client)
        {
            RawListener peer;
            HostPtr host = Client();
            ASSERT_EQ(NetHost::Connect(host.get(), 0, "127.0.0.1", peer.Port(), nullptr), 0);
            // Queued before the connection is up: it goes out once it is.
            ASSERT_EQ(NetHost::Send(host.get(), 0, 9, bytes, c.payload, 0), 0);
            RawSocket accepted = peer.Accept(kPatienceMilliseconds);
            ASSERT_TRUE(accepted.IsValid());
            // The expected size is the header, one channel byte and the payload. The outcome of
            // the wait is not checked here, because a short read fails the comparison at the end.
            PumpUntil({host.get()},
                      [&]
                      {
                          accepted.ReadFor(wire, 1);
                          return wire.size() >= c.header.size() + 1 + payload.size();
                      });
        }
        else
        {
            HostPtr host(NetHost::CreateServer(1, 1));
            HostRecorder recorder;
            // A server has a slot to send to only after a peer has connected, so the frame is sent
            // from inside the connect callback.
            recorder.onConnect = [&](int slot) { NetHost::Send(host.get(), slot, 9, bytes, c.payload, 0); };
            recorder.Install(host.get());
            const int port = StartServerOnFreePort(host.get(), 1, 1, "");
            ASSERT_NE(port, 0);
            RawSocket peer = RawSocket::ConnectTo(port);
            PumpUntil({host.get()},
                      [&]
                      {
                          peer.ReadFor(wire, 1);
                          return wire.size() >= c.header.size() + 1 + payload.size();
                      });
        }
        Bytes expected = c.header;
        expected.push_back(9);
        expected.insert(expected.end(), payload.begin(), payload.end());
        EXPECT_EQ(wire, expected);
    }
}

TEST(NetHostTest, KeylessHostsExchangeFramesBothWays)
{
    HostPtr server(NetHost::CreateServer(2, 1));
    HostRecorder serverEvents;
    serverEvents.Install(server.get());
    const int port = StartServerOnFreePort(server.get(), 2, 2, nullptr);
    ASSERT_NE(port, 0);
    HostPtr client = Client();
    HostRecorder clientEvents;
    clientEvents.Install(client.get());
    ASSERT_EQ(NetHost::Connect(client.get(), 0, "127.0.0.1", port, ""), 0);
    const Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    const Bytes big(32767, 0x33);
    // The last argument of 1 makes the payload arrive altered: byte i is XORed with i + 1,
    // counting from zero. "hello" therefore reaches the server as "igohj", for instance 'h' 0x68 ^
    // 1 = 0x69 'i'. The two sends after it pass 0 and arrive unchanged.
    ASSERT_EQ(NetHost::Send(client.get(), 0, 7, hello.data(), 5, 1), 0);
    // 255 is the highest channel a send accepts, and a payload of length 0 still has to arrive as
    // a packet of its own.
    ASSERT_EQ(NetHost::Send(client.get(), 0, 255, hello.data(), 0, 0), 0);
    // 32767 is the largest client payload, since the two-byte length has 15 bits for the value.
    ASSERT_EQ(NetHost::Send(client.get(), 0, 8, big.data(), 32767, 0), 0);
    ASSERT_TRUE(PumpUntil({client.get(), server.get()}, [&] { return serverEvents.packets.size() == 3; }));
    Bytes scrambled = hello;
    for (std::size_t i = 0; i < scrambled.size(); ++i)
        scrambled[i] ^= static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(serverEvents.packets[0].channel, 7);
    EXPECT_EQ(serverEvents.packets[0].payload, scrambled);
    EXPECT_EQ(serverEvents.packets[1].channel, 255);
    EXPECT_TRUE(serverEvents.packets[1].payload.empty());
    EXPECT_EQ(serverEvents.packets[2].payload, big);

    // The server chose the slot when it accepted the client, so the reply takes it from a received
    // packet instead of assuming a number.
    const int slot = serverEvents.packets[0].slot;
    // One byte less than the client's limit, because the server's length includes the channel:
    // 32766 + 1 = 32767.
    ASSERT_EQ(NetHost::Send(server.get(), slot, 200, big.data(), 32766, 0), 0);
    ASSERT_EQ(NetHost::Send(server.get(), slot, 201, hello.data(), 5, 0), 0);
    ASSERT_TRUE(PumpUntil({client.get(), server.get()}, [&] { return clientEvents.packets.size() == 2; }));
    EXPECT_EQ(clientEvents.packets[0].channel, 200);
    EXPECT_EQ(clientEvents.packets[0].payload, Bytes(big.begin(), big.end() - 1));
    EXPECT_EQ(clientEvents.packets[1].payload, hello);
    ASSERT_EQ(clientEvents.connects.size(), 1u);
    // The second value of a connect record is the failure flag, and 0 means the connection was
    // established.
    EXPECT_EQ(clientEvents.connects[0].second, 0);

    // The peer going away is seen at once and reported by the next housekeeping tick.
    NetHost::Stop(client.get());
    // Stopping a host raises the disconnect callback for its open connection before Stop returns,
    // with no pump or tick in between.
    EXPECT_EQ(clientEvents.disconnects, std::vector<int>{0});
    ASSERT_TRUE(PumpUntil({server.get()},
                          [&]
                          {
                              // The connection is looked up again in each round because the slot
                              // may be emptied while pumping, which would leave a kept pointer
                              // dangling.
                              NetConnection* c = NetHost::GetConnection(server.get(), slot);
                              return c == nullptr || c->IsClosed();
                          }));
    NetHost::OnSecondTick(server.get());
    EXPECT_EQ(serverEvents.disconnects, std::vector<int>{slot});
    EXPECT_EQ(NetHost::GetConnection(server.get(), slot), nullptr);
}

TEST(NetHostTest, SendResultsPerModeAndSlotState)
{
    RawListener peer;
    // Two slots, so that slot 1 exists but is unused while slot 5 lies out of range. Sending to
    // either gives the same result, -5.
    HostPtr client = Client(2);
    ASSERT_EQ(NetHost::Connect(client.get(), 0, "127.0.0.1", peer.Port(), nullptr), 0);
    const Bytes payload(32768, 1);
    NetHost* host = client.get();
    // The results tell the causes apart: -1 for a channel outside 0 to 255, -2 for a length
    // outside the allowed range, -3 for a null payload and -5 for a slot without an open
    // connection.
    EXPECT_EQ(NetHost::Send(host, 0, 256, payload.data(), 1, 0), -1);
    EXPECT_EQ(NetHost::Send(host, 0, -1, payload.data(), 1, 0), -1);
    EXPECT_EQ(NetHost::Send(host, 0, 1, payload.data(), -1, 0), -2);
    EXPECT_EQ(NetHost::Send(host, 0, 1, payload.data(), 32768, 0), -2);
    EXPECT_EQ(NetHost::Send(host, 0, 1, nullptr, 1, 0), -3);
    // Accepted although the connection has not been pumped yet, because a frame may be queued as
    // soon as Connect has claimed the slot.
    EXPECT_EQ(NetHost::Send(host, 0, 1, payload.data(), 32767, 0), 0);
    EXPECT_EQ(NetHost::Send(host, 1, 1, payload.data(), 1, 0), -5);
    EXPECT_EQ(NetHost::Send(host, 5, 1, payload.data(), 1, 0), -5);
    EXPECT_EQ(NetHost::Connect(host, 0, "127.0.0.1", peer.Port(), nullptr), -1);
    NetHost::CloseConnection(host, 0);
    // Closing takes effect for senders at once, even though the slot itself is still taken.
    EXPECT_EQ(NetHost::Send(host, 0, 1, payload.data(), 1, 0), -5);
    // A closed connection keeps its slot until the housekeeping tick releases it.
    EXPECT_EQ(NetHost::Connect(host, 0, "127.0.0.1", peer.Port(), nullptr), -1);
    NetHost::OnSecondTick(host);
    EXPECT_EQ(NetHost::GetConnection(host, 0), nullptr);

    HostPtr server(NetHost::CreateServer(1, 1));
    HostRecorder events;
    events.Install(server.get());
    const int port = StartServerOnFreePort(server.get(), 1, 1, nullptr);
    RawSocket raw = RawSocket::ConnectTo(port);
    // Slot 0 must be occupied first, otherwise the accepted send below would return -5 as for an
    // empty slot.
    ASSERT_TRUE(PumpUntil({server.get()}, [&] { return !events.connects.empty(); }));
    // The channel byte counts towards a server's length, so 32767 + 1 = 32768 no longer fits in 15
    // bits. A client may send the same payload.
    EXPECT_EQ(NetHost::Send(server.get(), 0, 1, payload.data(), 32767, 0), -2);
    EXPECT_EQ(NetHost::Send(server.get(), 0, 1, payload.data(), 32766, 0), 0);
}

// A server's length includes the channel byte and so is at least 1. A client that reads a length
// of 0 treats it as a broken stream and closes the connection.
TEST(NetHostTest, ClientHostClosesConnectionOnZeroLengthFrame)
{
    RawListener peer;
    HostPtr client = Client();
    HostRecorder events;
    events.Install(client.get());
    ASSERT_EQ(NetHost::Connect(client.get(), 0, "127.0.0.1", peer.Port(), nullptr), 0);
    RawSocket accepted = peer.Accept(kPatienceMilliseconds);
    ASSERT_TRUE(accepted.IsValid());
    // A frame with a length of 0, then a valid one behind it that must not be delivered.
    accepted.Write({0x80, 0x05, 0x82, 0x05});
    ASSERT_TRUE(PumpUntil({client.get()},
                          [&]
                          {
                              NetConnection* c = NetHost::GetConnection(client.get(), 0);
                              return c != nullptr && c->IsClosed();
                          }));
    EXPECT_TRUE(events.packets.empty());
    EXPECT_EQ(NetHost::Send(client.get(), 0, 1, "x", 1, 0), -5);
    // The close was noticed while pumping, but the disconnect callback waits for this tick.
    NetHost::OnSecondTick(client.get());
    EXPECT_EQ(events.disconnects, std::vector<int>{0});
}

TEST(NetHostTest, PerAddressLimitClosesExtraConnectionWithoutCallback)
{
    HostPtr server(NetHost::CreateServer(25, 1));
    HostRecorder events;
    events.Install(server.get());
    // 25 slots but 20 connections per address, so the 21st is turned away by the address limit
    // while five slots are still free.
    const int port = StartServerOnFreePort(server.get(), 25, 20, nullptr);
    ASSERT_NE(port, 0);
    std::vector<RawSocket> peers;
    // One at a time: the listen backlog is only 5.
    for (std::size_t i = 0; i < 20; ++i)
    {
        peers.push_back(RawSocket::ConnectTo(port));
        ASSERT_TRUE(PumpUntil({server.get()}, [&] { return events.connects.size() == i + 1; }));
    }
    RawSocket extra = RawSocket::ConnectTo(port);
    ASSERT_TRUE(extra.IsValid());
    bool open = true;
    Bytes ignored;
    PumpUntil({server.get()},
              [&]
              {
                  // ReadFor turns false once the server has closed the socket, which is the one
                  // sign of the refusal that the peer gets.
                  open = extra.ReadFor(ignored, 1);
                  return !open;
              });
    EXPECT_FALSE(open);
    EXPECT_EQ(events.connects.size(), 20u);
    NetHost::OnSecondTick(server.get());
    // The extra connection was never announced through the connect callback, so its end must not
    // be announced either.
    EXPECT_TRUE(events.disconnects.empty());
}

TEST(NetHostTest, UnfinishedHandshakeIsClosedAfterFortyFiveTicks)
{
    char privateKey[64];
    char publicKey[64];
    ASSERT_EQ(NetGenerateKeyPair(privateKey, publicKey), 0);
    // The key buffer holds 64 characters and no terminator. Copying it with an explicit length
    // lets c_str() supply the terminating zero.
    const std::string key(privateKey, 64);
    HostPtr server(NetHost::CreateServer(1, 1));
    HostRecorder events;
    events.Install(server.get());
    const int port = StartServerOnFreePort(server.get(), 1, 1, key.c_str());
    ASSERT_NE(port, 0);
    RawSocket silent = RawSocket::ConnectTo(port);
    // With a key set, the connect callback still comes on accept, before the peer has sent a
    // single handshake byte.
    ASSERT_TRUE(PumpUntil({server.get()}, [&] { return events.connects.size() == 1; }));
    // 44 ticks leave the silent connection open. The 45th closes it, reports the disconnect and
    // frees the slot, all in one call.
    for (int tick = 0; tick < 44; ++tick)
        NetHost::OnSecondTick(server.get());
    ASSERT_NE(NetHost::GetConnection(server.get(), 0), nullptr);
    EXPECT_FALSE(NetHost::GetConnection(server.get(), 0)->IsClosed());
    NetHost::OnSecondTick(server.get());
    EXPECT_EQ(NetHost::GetConnection(server.get(), 0), nullptr);
    EXPECT_EQ(events.disconnects, std::vector<int>{0});
}

TEST(NetHostTest, FailedConnectIsReportedOnce)
{
    const int closedPort = FreeLoopbackPort();
    HostPtr client = Client();
    HostRecorder events;
    events.Install(client.get());
    // Connect returns 0 because the attempt has merely begun. The refusal arrives later as a
    // connect callback with the failure flag set to 1.
    ASSERT_EQ(NetHost::Connect(client.get(), 0, "127.0.0.1", closedPort, nullptr), 0);
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return !events.connects.empty(); }));
    EXPECT_EQ(events.connects, (std::vector<std::pair<int, int>>{{0, 1}}));
    NetHost::OnSecondTick(client.get());
    // A connection that never came up gets no disconnect callback. The tick just frees its slot.
    EXPECT_TRUE(events.disconnects.empty());
    EXPECT_EQ(NetHost::GetConnection(client.get(), 0), nullptr);
    // Only dotted addresses: a name is not resolved.
    EXPECT_EQ(NetHost::Connect(client.get(), 0, "localhost", closedPort, nullptr), -4);
}

TEST(NetHostTest, StartFailsOnUnconfiguredListenerAndLeavesHostStopped)
{
    // The host has room for two listeners and only index 0 is set up, so Start has to refuse with
    // -1.
    HostPtr server(NetHost::CreateServer(2, 2));
    ASSERT_EQ(NetHost::SetListener(server.get(), 0, "127.0.0.1", FreeLoopbackPort(), 2, 2, nullptr), 0);
    EXPECT_EQ(NetHost::Start(server.get(), 0), -1);
    // -2 is the answer of a host that is not running, which shows that the failed Start left
    // nothing half started.
    EXPECT_EQ(NetHost::Pump(server.get(), 0, 0), -2);
    EXPECT_EQ(NetHost::Start(server.get(), -1), -4);
}

TEST(NetHostTest, PumpRefusesTimeoutsBelowMinusOne)
{
    HostPtr client = Client();
    // -1 is the lowest timeout accepted and means waiting without limit, so -2 is the first
    // refused value.
    EXPECT_EQ(NetHost::Pump(client.get(), -2, 0), -1);
    EXPECT_EQ(NetHost::Pump(client.get(), 0, 0), 0);
    EXPECT_EQ(NetHost::Pump(client.get(), 5, 0), 0);
}

TEST(NetHostTest, OwnerTimerFiresAndCanInterruptAnUnboundedPump)
{
    HostPtr host(NetHost::CreateClient(1));
    int fired = 0;
    // The callback is a plain function pointer and its lambda can't capture, so the host and the
    // counter travel through the context pointer.
    struct Owner
    {
        NetHost* host;
        int* fired;
    } owner{host.get(), &fired};
    NetHost::SetCallbacks(
        host.get(), &owner, nullptr, nullptr, nullptr,
        [](void* context)
        {
            auto* o = static_cast<Owner*>(context);
            ++*o->fired;
            NetHost::Interrupt(o->host);
        },
        nullptr);
    ASSERT_EQ(NetHost::Start(host.get(), 5), 0);
    // With a timeout of -1 the pump ends here only because the timer callback interrupts it.
    // Without that call the test would hang.
    EXPECT_EQ(NetHost::Pump(host.get(), -1, 0), 0);
    EXPECT_EQ(fired, 1);
}

TEST(NetHostTest, SendBacklogCountsBytesTheSocketHasNotTaken)
{
    RawListener peer;
    HostPtr client = Client();
    HostRecorder events;
    events.Install(client.get());
    ASSERT_EQ(NetHost::Connect(client.get(), 0, "127.0.0.1", peer.Port(), nullptr), 0);
    RawSocket accepted = peer.Accept(kPatienceMilliseconds);
    // Waits until the connection is up, so that the backlog of 0 checked next is that of an idle,
    // established connection.
    ASSERT_TRUE(PumpUntil({client.get()}, [&] { return !events.connects.empty(); }));
    EXPECT_EQ(NetHost::GetSendBacklog(client.get(), 0), 0);
    const Bytes payload(32767, 1);
    // The peer reads nothing, so the kernel buffers fill and the rest waits in the host.
    for (int i = 0; i < 400; ++i)
    {
        // A frame takes 2 + 1 + 32767 = 32770 bytes, so 400 of them make about 13 million. Pumping
        // after each send gives the socket its chance to take what it can.
        NetHost::Send(client.get(), 0, 1, payload.data(), 32767, 0);
        NetHost::Pump(client.get(), 0, 0);
    }
    EXPECT_GT(NetHost::GetSendBacklog(client.get(), 0), 0);
    // The client has one slot, so slot 1 is out of range and reports a backlog of 0 instead of an
    // error.
    EXPECT_EQ(NetHost::GetSendBacklog(client.get(), 1), 0);
}

TEST(NetHostTest, StatisticsReportTheLastMinuteWindow)
{
    HostPtr server(NetHost::CreateServer(1, 1));
    HostRecorder events;
    events.Install(server.get());
    const int port = StartServerOnFreePort(server.get(), 1, 1, nullptr);
    RawSocket peer = RawSocket::ConnectTo(port);
    // A hand-made client frame: 0x83 is 0x80 | 3 for three payload bytes, then channel 42, then
    // the payload.
    peer.Write({0x83, 42, 1, 2, 3});
    ASSERT_TRUE(PumpUntil({server.get()}, [&] { return events.packets.size() == 1; }));
    float values[5];
    NetHost::GetChannelStats(server.get(), 42, values);
    // The packet has been received already, but its figures stay at zero until the minute tick
    // closes the window.
    EXPECT_EQ(values[1], 0.0f);
    NetHost::OnMinuteTick(server.get());
    NetHost::GetChannelStats(server.get(), 42, values);
    // Rates are per second over 60 seconds. The byte rate covers the whole frame of five bytes
    // with header and channel, and the packet rate is one frame in 60.
    EXPECT_FLOAT_EQ(values[1], 5.0f / 60.0f);
    EXPECT_FLOAT_EQ(values[2], 1.0f / 60.0f);
    NetHost::GetConnectionStats(server.get(), 0, values);
    EXPECT_FLOAT_EQ(values[2], 1.0f / 60.0f);
    NetHost::GetChannelStats(server.get(), 256, values);
    EXPECT_EQ(values[1], 0.0f);
}

} // namespace
} // namespace Corvanth
