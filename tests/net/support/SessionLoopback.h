#pragma once
// A game session on a network client connected to a server host on 127.0.0.1: tests read what
// the server received and hand replies to the session's packet path. Test code; every wait is
// bounded.

#include "GameSessionTestSupport.h"
#include "StageTestSupport.h"
#include "LoopbackSupport.h"
#include "core/CollectTestSupport.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/opacket.h"
#include "support/Patience.h"

#include <string>
#include <vector>

namespace Corvanth::Testing
{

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

class SessionLoopbackTest : public CollectingTest
{
protected:
    void SetUp() override
    {
        server = NetHost::CreateServer(1, 1);
        recorder.Install(server);
        const int port = StartServerOnFreePort(server, 1, 1, nullptr);
        ASSERT_NE(port, 0);
        service = neighbours.MakeService();
        client = GC::New<NetworkClient>("127.0.0.1", port, "");
        service->SetClient(client);
        session = GC::New<FakeGameSession>(service, service->GetInitializationStage());
        outcomes = GC::New<OutcomeRecorder>();
        ASSERT_TRUE(Pump([&] { return !recorder.connects.empty(); }));
    }
    void TearDown() override
    {
        service->SetClient(nullptr);
        CollectingTest::TearDown();
        NetHost::Destroy(server);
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

    // The next request the server received.
    HostRecorder::Packet Received()
    {
        const std::size_t before = seen;
        EXPECT_TRUE(Pump([&] { return recorder.packets.size() > before; }));
        return recorder.packets.size() > before ? recorder.packets[seen++] : HostRecorder::Packet{-1, -1, {}};
    }

    FakeNeighbours neighbours;
    HostRecorder recorder;
    std::size_t seen = 0;
    NetHost* server = nullptr;
    ClientNetService* service = nullptr;
    NetworkClient* client = nullptr;
    FakeGameSession* session = nullptr;
    OutcomeRecorder* outcomes = nullptr;
};

} // namespace Corvanth::Testing
