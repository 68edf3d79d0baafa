/*
 * Checks how NetworkClient turns host activity into events, and how it queues, re-offers and
 * limits incoming packets. A small server host sends a chosen burst of packets as soon as a client
 * connects, and a probe subscribed to the client's events counts them and notes each packet
 * offered. Both ends run on the test's own thread: the loop pumps the server, then polls the
 * client, and the client raises its events from Poll. A test therefore sets up the probe before
 * polling, then waits on the probe's counters.
 */
#include "net/wire/NetworkClient.h"

#include "net/support/LoopbackSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "net/wire/NetHost.h"
#include "net/wire/opacket.h"
#include "support/Patience.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// A plain server host that sends a burst of packets to each client that connects.
class BurstServer
{
public:
    // Uses EXPECT because fatal assertions can't be used in a constructor. The callbacks are set
    // before Start so that no connection can be missed.
    explicit BurstServer(std::vector<int> burst) : m_burst(std::move(burst))
    {
        m_host = NetHost::CreateServer(2, 1);
        NetHost::SetCallbacks(m_host, this, &BurstServer::OnConnect, nullptr, &BurstServer::OnDisconnect,
                              nullptr, nullptr);
        port = FreeLoopbackPort();
        EXPECT_EQ(NetHost::SetListener(m_host, 0, "127.0.0.1", port, 2, 2, nullptr), 0);
        EXPECT_EQ(NetHost::Start(m_host, 0), 0);
    }
    ~BurstServer() { NetHost::Destroy(m_host); }

    void Pump() { NetHost::Pump(m_host, 0, 0); }
    void Close() { NetHost::CloseConnection(m_host, slot); }

    int port = 0;
    int slot = -1;

private:
    static void OnConnect(void* owner, int slot, std::uint32_t, const char*, int failed)
    {
        auto* server = static_cast<BurstServer*>(owner);
        // A failed attempt also arrives through this callback, and it has no connection to send
        // the burst on.
        if (failed != 0)
            return;
        server->slot = slot;
        // The whole burst is queued within one callback, so its packets reach the client in order
        // and close together.
        for (int channel : server->m_burst)
        {
            const std::uint8_t payload[3] = {static_cast<std::uint8_t>(channel), 2, 3};
            NetHost::Send(server->m_host, slot, channel, payload, sizeof(payload), 0);
        }
    }
    // Resets the slot to -1, which lets a test use slot >= 0 to ask whether a client is connected.
    static void OnDisconnect(void* owner, int) { static_cast<BurstServer*>(owner)->slot = -1; }

    NetHost* m_host = nullptr;
    std::vector<int> m_burst;
};

// Records what a client raises; defers the channels it is told to, once each (or always).
class ClientProbe : public virtual GCObject
{
public:
    void Watch(NetworkClient* client)
    {
        client->Connected().Subscribe<&ClientProbe::OnConnected>(this);
        client->ConnectFailed().Subscribe<&ClientProbe::OnConnectFailed>(this);
        client->Disconnected().Subscribe<&ClientProbe::OnDisconnected>(this);
        client->PacketReceived().Subscribe<&ClientProbe::OnPacket>(this);
    }

    int connected = 0;
    int connectFailed = 0;
    int disconnected = 0;
    // Channel and read position of every offer.
    std::vector<std::pair<int, std::uint32_t>> offers;
    std::set<int> deferOnce;
    bool deferAll = false;

private:
    void OnConnected() { ++connected; }
    void OnConnectFailed() { ++connectFailed; }
    void OnDisconnected() { ++disconnected; }
    void OnPacket(NetworkPacketEventArgs& args)
    {
        ipacket& packet = *args.GetPacket();
        // The position is noted before the read below moves it, so a packet offered again without
        // being rewound would show up as 1 instead of 0.
        offers.emplace_back(packet.GetChannel(), packet.GetReadPosition());
        packet.ReadByte();
        // erase returns 1 the first time a listed channel is seen and 0 after that, which gives
        // one deferral per channel. With deferAll set, the set is not touched.
        if (deferAll || deferOnce.erase(packet.GetChannel()) != 0)
            args.Defer();
    }
};

class NetworkClientTest : public CollectingTest
{
protected:
    void SetUp() override
    {
        NetInit();
        probe = GC::New<ClientProbe>();
    }

    NetworkClient* Connect(const std::string& address, int port, const std::string& key = "")
    {
        NetworkClient* client = GC::New<NetworkClient>(address, port, key);
        // Subscribing before the first Poll matters, because even a failure found during
        // construction is raised from there.
        probe->Watch(client);
        return client;
    }

    // Passing a null server polls the client alone, for tests in which nothing is listening.
    bool PumpUntil(NetworkClient* client, BurstServer* server, const std::function<bool()>& done)
    {
        return Testing::PollUntil(done,
                                  [&]
                                  {
                                      if (server != nullptr)
                                          server->Pump();
                                      client->Poll();
                                  });
    }

    ClientProbe* probe = nullptr;
};

// A key of 63 characters leaves the client without a host. The failure is held back until the
// first Poll, when the probe is listening, and a second Poll must not repeat it.
TEST_F(NetworkClientTest, BadKeyFailsOnTheFirstPollAndSendsNothing)
{
    BurstServer server({});
    NetworkClient* client = Connect("127.0.0.1", server.port, std::string(63, 'a'));
    EXPECT_EQ(client->GetHost(), nullptr);
    client->Poll();
    EXPECT_EQ(probe->connectFailed, 1);
    client->Poll();
    EXPECT_EQ(probe->connectFailed, 1);
    EXPECT_EQ(NetworkClient::Send(client, opacket(5)), -5);
    EXPECT_THROW(NetworkClient::Send(nullptr, opacket(5)), NullPointerException);
}

// NetHost::Connect takes dotted addresses only, so the client has to resolve the name itself
// before it connects.
TEST_F(NetworkClientTest, HostNameIsResolvedBeforeConnecting)
{
    BurstServer server({7});
    NetworkClient* client = Connect("localhost", server.port);
    ASSERT_TRUE(PumpUntil(client, &server, [&] { return !probe->offers.empty(); }));
    EXPECT_EQ(probe->connected, 1);
    EXPECT_EQ(probe->connectFailed, 0);
}

TEST_F(NetworkClientTest, DeferredPacketIsOfferedAgainFirstFromItsStart)
{
    BurstServer server({10, 11, 12});
    probe->deferOnce = {11};
    NetworkClient* client = Connect("127.0.0.1", server.port);
    ASSERT_TRUE(PumpUntil(client, &server, [&] { return probe->offers.size() >= 4; }));
    // Channel 11 is read by one byte, deferred and offered again from position 0. It comes before
    // 12, so deferring a packet holds back those behind it and keeps the order.
    const std::vector<std::pair<int, std::uint32_t>> expected{{10, 0}, {11, 0}, {11, 0}, {12, 0}};
    EXPECT_EQ(probe->offers, expected);
    EXPECT_EQ(client->GetQueuedPacketCount(), 0u);
}

TEST_F(NetworkClientTest, QueueIsBoundedAndAnOverflowClosesTheConnection)
{
    // The burst is 40 packets over the limit. As the probe defers everything, the queue can't
    // drain and has to overflow.
    BurstServer server(std::vector<int>(NetworkClient::kMaxQueuedPackets + 40, 9));
    probe->deferAll = true;
    NetworkClient* client = Connect("127.0.0.1", server.port);
    ASSERT_TRUE(PumpUntil(client, &server, [&] { return probe->disconnected == 1; }));
    // The packets queued before the overflow are still held after the disconnect, and the count
    // stops exactly at the limit.
    EXPECT_EQ(client->GetQueuedPacketCount(), NetworkClient::kMaxQueuedPackets);
    EXPECT_EQ(NetworkClient::Send(client, opacket(5)), -5);
}

TEST_F(NetworkClientTest, SendAfterTheServerClosedReturnsSlotEmpty)
{
    BurstServer server({});
    NetworkClient* client = Connect("127.0.0.1", server.port);
    // The two ends learn of the connection in separate callbacks, so both are awaited. Close needs
    // the server's slot, which is -1 until its own callback has run.
    ASSERT_TRUE(PumpUntil(client, &server, [&] { return probe->connected == 1 && server.slot >= 0; }));
    opacket packet(5);
    packet.WriteByte(1);
    EXPECT_EQ(NetworkClient::Send(client, packet), 0);
    server.Close();
    ASSERT_TRUE(PumpUntil(client, &server, [&] { return probe->disconnected == 1; }));
    EXPECT_EQ(NetworkClient::Send(client, packet), -5);
}

TEST_F(NetworkClientTest, RefusedConnectionEndsInConnectFailed)
{
    const int port = FreeLoopbackPort();
    NetworkClient* client = Connect("127.0.0.1", port);
    // Polling goes on until the refusal arrives, and it has to end in ConnectFailed without a
    // Connected event before it.
    ASSERT_TRUE(PumpUntil(client, nullptr, [&] { return probe->connectFailed == 1; }));
    EXPECT_EQ(probe->connected, 0);
}

} // namespace
} // namespace Corvanth
