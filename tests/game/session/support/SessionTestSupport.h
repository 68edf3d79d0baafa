#pragma once
// Game-session fixtures: a recording stand-in for the game view, the stage factory the client
// builds over GameSessionFactory, and a session on a network client connected to a server host
// on 127.0.0.1 whose received packets the tests read. Test code; every wait is bounded.

#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/stage/GameSessionFactory.h"
#include "game/session/support/SessionFakes.h"
#include "game/session/world/SessionSprites.h"
#include "net/stages/ClientNetService.h"
#include "net/stages/InitializationStage.h"
#include "net/support/LoopbackSupport.h"
#include "net/support/StageTestSupport.h"
#include "net/wire/NetHost.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"
#include "support/TempDir.h"
#include "support/Patience.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{

// A data folder with the player template, a storage over it and a net service on a fake clock.
class SessionWorldTest : public CollectingTest
{
protected:
    SessionWorldTest()
    {
        WritePlayerTemplate(folder);
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        storage = GC::New<ObjectStorage>(fileSystem);
        GameSessionResources resources;
        resources.storage = storage;
        resources.hooks = &hooks;
        factory = std::make_unique<SessionStageFactory>(resources);
        const ApplicationObjects objects{GC::New<FakeApplicationObject>(), GC::New<FakeApplicationObject>(),
                                         GC::New<FakeApplicationObject>()};
        service = GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(clock), fileSystem, objects,
                                            factory.get(), &parental);
    }

    TempDir folder;
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ObjectStorage* storage = nullptr;
    FakeClock clock{1000};
    FakeParentalControls parental;
    FakeGameViewHooks hooks;
    std::unique_ptr<SessionStageFactory> factory;
    ClientNetService* service = nullptr;
};

// The session on a client connected to a recording server host.
class ClientSessionTest : public SessionWorldTest
{
protected:
    void SetUp() override
    {
        server = NetHost::CreateServer(1, 1);
        recorder.Install(server);
        const int port = StartServerOnFreePort(server, 1, 1, nullptr);
        ASSERT_NE(port, 0);
        client = GC::New<NetworkClient>("127.0.0.1", port, "");
        service->SetClient(client);
        ASSERT_TRUE(Pump([&] { return !recorder.connects.empty(); }));
        session = factory->sessions.CreateGameSession(*service, service->GetInitializationStage());
    }
    void TearDown() override
    {
        service->SetClient(nullptr);
        SessionWorldTest::TearDown();
        NetHost::Destroy(server);
    }

    // Makes the stage run and gives it its first update.
    void Start()
    {
        session->Try();
        for (int round = 0; round < 3 && !session->IsReady(); ++round)
            service->Poll();
        ASSERT_TRUE(session->IsReady());
    }

    // Advances the clock and runs one frame of the service.
    void Frame(std::uint32_t milliseconds)
    {
        clock.Advance(milliseconds);
        service->Poll();
    }

    bool Pump(const std::function<bool()>& done)
    {
        return Testing::PollUntil(done,
                                  [&]
                                  {
                                      client->Poll();
                                      NetHost::Pump(server, 0, 0);
                                  });
    }

    // Every payload the server received on the channel since the last call, waiting briefly for
    // what is still on its way (the sends of one test arrive in order, so a marker sent last
    // proves that everything before it arrived).
    std::vector<Bytes> SentOn(int channel)
    {
        Flush();
        std::vector<Bytes> payloads;
        for (const HostRecorder::Packet& packet : recorder.packets)
            if (packet.channel == channel)
                payloads.push_back(packet.payload);
        return payloads;
    }
    // Waits until a marker packet sent now has arrived.
    void Flush()
    {
        opacket marker(kMarkerChannel);
        marker.WriteByte(++markers);
        session->Send(marker);
        const std::uint8_t expected = markers;
        EXPECT_TRUE(Pump(
            [&]
            {
                for (const HostRecorder::Packet& packet : recorder.packets)
                    if (packet.channel == kMarkerChannel && packet.payload == Bytes{expected})
                        return true;
                return false;
            }));
    }
    // Forgets what the server received so far, including what is still on its way.
    void ClearSent()
    {
        Flush();
        recorder.packets.clear();
    }

    // Hands one packet to the session as the network client does.
    void Deliver(std::uint8_t channel, Bytes payload)
    {
        payload.reserve(1);
        ipacket packet(channel, payload.data(), static_cast<std::uint32_t>(payload.size()));
        NetworkPacketEventArgs args(&packet);
        session->HandlePacket(args);
    }

    static constexpr int kMarkerChannel = 254;
    std::uint8_t markers = 0;
    HostRecorder recorder;
    NetHost* server = nullptr;
    NetworkClient* client = nullptr;
    ClientGameSession* session = nullptr;
};

} // namespace Corvanth::Testing
