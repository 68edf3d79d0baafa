#pragma once
// Sessions over 127.0.0.1: a network client connected to a recording server host, whose
// received packets the tests read, and the log-in of a net service at the test game server, the
// way the client logs in. Test code; every wait is bounded.

#include "GameSessionTestSupport.h"
#include "StageTestSupport.h"
#include "LoopbackSupport.h"
#include "core/CollectTestSupport.h"
#include "gameserver/TestGameServer.h"
#include "net/stages/ClientNetService.h"
#include "net/stages/AccountLoginStage.h"
#include "net/stages/CharacterLoginStage.h"
#include "net/stages/ConnectionStage.h"
#include "net/wire/NetSecurity.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"

#include "support/Patience.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{

// A fixture's part: a network client connected to a recording server host on a free loopback
// port. The host goes with the fixture, after its tear-down has let the client go.
class HostLoopback
{
public:
    HostLoopback() = default;
    HostLoopback(const HostLoopback&) = delete;
    HostLoopback& operator=(const HostLoopback&) = delete;
    ~HostLoopback()
    {
        if (server != nullptr)
            NetHost::Destroy(server);
    }

    // Starts the host and gives the service a client connected to it; false when no connection
    // arrived.
    [[nodiscard]] bool ConnectHost(ClientNetService& service)
    {
        server = NetHost::CreateServer(1, 1);
        recorder.Install(server);
        const int port = StartServerOnFreePort(server, 1, 1, nullptr);
        if (port == 0)
            return false;
        client = GC::New<NetworkClient>("127.0.0.1", port, "");
        service.SetClient(client);
        return Pump([&] { return !recorder.connects.empty(); });
    }

    // Runs client and host frames until the condition holds.
    bool Pump(const std::function<bool()>& done)
    {
        return Testing::PollUntil(done,
                                  [&]
                                  {
                                      client->Poll();
                                      NetHost::Pump(server, 0, 0);
                                  });
    }

    // The next request the host received.
    HostRecorder::Packet Received()
    {
        const std::size_t before = seen;
        EXPECT_TRUE(Pump([&] { return recorder.packets.size() > before; }));
        return recorder.packets.size() > before ? recorder.packets[seen++] : HostRecorder::Packet{-1, -1, {}};
    }

    HostRecorder recorder;
    std::size_t seen = 0;
    NetHost* server = nullptr;
    NetworkClient* client = nullptr;
};

// A fixture's part: the test game server on a free loopback port as a net service's world, and
// the service's account and character login there. The server goes with the fixture.
class GameServerLoopback
{
public:
    // Starts the server, encrypted with a fresh key unless told otherwise, and makes it the
    // service's only world, "S1"; false when it cannot start.
    [[nodiscard]] bool StartGameServer(ClientNetService& service, TestGameServer::Options options = {},
                                       bool encrypted = true)
    {
        NetInit();
        options.port = FreeLoopbackPort();
        if (encrypted)
        {
            char privateKey[64];
            char publicKey[64];
            if (NetGenerateKeyPair(privateKey, publicKey) != 0)
                return false;
            options.privateKeyText.assign(privateKey, 64);
        }
        server = std::make_unique<TestGameServer>(options);
        if (server->Start() != 0)
            return false;
        m_service = &service;
        service.SetServerList({World("S1", u"test", 0)});
        return true;
    }

    // The server as an online world of the list.
    ServerInfo World(const std::string& key, const std::u16string& description, std::int32_t players) const
    {
        return ServerInfo{key, description, "127.0.0.1", server->GetPort(), server->GetPublicKeyText(), true, players};
    }

    // The account login and then the character login, each waited for; false, with the failure
    // reported, when one does not succeed.
    [[nodiscard]] bool LogIn(const std::u16string& account, const std::u16string& password,
                             const std::u16string& character, const std::u16string& characterPassword)
    {
        ConnectionStage* accountLogin = m_service->AccountLogin(account, password);
        if (!Outcome(accountLogin) || !accountLogin->IsReady())
        {
            ADD_FAILURE() << "The account login did not succeed.";
            return false;
        }
        ConnectionStage* characterLogin = m_service->CharacterLogin(character, characterPassword);
        if (!Outcome(characterLogin) || !characterLogin->IsReady())
        {
            ADD_FAILURE() << "The character login did not succeed.";
            return false;
        }
        return true;
    }

    // Runs server and service frames until the condition holds; the service's clock moves only
    // when the test moves it.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = Testing::kPatience)
    {
        return Testing::PollUntil(done,
                                  [&]
                                  {
                                      server->Pump(0);
                                      m_service->Poll();
                                  },
                                  limit);
    }

    // Waits until the stage has an outcome.
    bool Outcome(ConnectionStage* stage)
    {
        return PumpUntil([&] { return !stage->IsRunning() && !stage->IsWaiting(); });
    }

    std::unique_ptr<TestGameServer> server;

private:
    ClientNetService* m_service = nullptr;
};

class OutcomeRecorder : public virtual GCObject
{
public:
    template <typename TQuery>
    void Watch(TQuery* query)
    {
        query->Completed().template Subscribe<&OutcomeRecorder::OnCompleted<TQuery>>(this);
        query->Failed().template Subscribe<&OutcomeRecorder::OnFailed<TQuery>>(this);
    }
    template <typename TQuery>
    void OnCompleted(TQuery*, EventArgs&)
    {
        events.push_back("Completed");
    }
    template <typename TQuery>
    void OnFailed(TQuery*, TextEventArgs& args)
    {
        events.push_back("Failed: " + args.GetText());
    }
    std::vector<std::string> events;
};

inline Bytes Fixed(const std::string& text, std::size_t width)
{
    Bytes bytes(text.begin(), text.end());
    bytes.resize(width, ' ');
    return bytes;
}

inline Bytes Medium(std::uint32_t value)
{
    opacket packet;
    packet.WriteMedium(value);
    return Bytes(packet.GetData(), packet.GetData() + packet.GetLength());
}

inline void Append(Bytes& bytes, std::initializer_list<std::uint8_t> more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// A fake game session on a client connected to a recording host.
class SessionLoopbackTest : public CollectingTest, protected HostLoopback
{
protected:
    void SetUp() override
    {
        service = neighbours.MakeService();
        ASSERT_TRUE(ConnectHost(*service));
        session = GC::New<FakeGameSession>(service, service->GetInitializationStage());
        outcomes = GC::New<OutcomeRecorder>();
    }
    void TearDown() override
    {
        service->SetClient(nullptr);
        CollectingTest::TearDown();
    }

    FakeNeighbours neighbours;
    ClientNetService* service = nullptr;
    FakeGameSession* session = nullptr;
    OutcomeRecorder* outcomes = nullptr;
};

} // namespace Corvanth::Testing
