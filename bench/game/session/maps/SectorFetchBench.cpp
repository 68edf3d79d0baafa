// Fetching every sector of map 1 from the test game server's sample world: the session's map
// patcher asks for all 1,024 sectors (two in flight) over the encrypted loopback and writes each
// into the loaded map; beside bare round trips of the same request and reply sizes, two in flight,
// between two hosts of the same transport with the same key.
#include "../SessionBenchSupport.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/stage/GameSessionFactory.h"
#include "game/session/support/SessionFakes.h"
#include "gameserver/GameScript.h"
#include "gameserver/SampleWorld.h"
#include "gameserver/TestGameServer.h"
#include "net/stages/AccountLoginStage.h"
#include "net/stages/CharacterLoginStage.h"
#include "net/stages/ClientNetService.h"
#include "net/support/LoopbackSupport.h"
#include "net/wire/NetHost.h"
#include "net/wire/NetSecurity.h"
#include "net/wire/NetTimer.h"
#include "support/FakeClock.h"
#include "support/TempDir.h"
#include "support/map/MapBytes.h"
#include "support/map/SampleMap.h"
#include "world/map/MapSector.h"
#include "world/map/TileMap.h"
#include "world/spaces/GridSpace.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;
using Corvanth::Benchmarks::NullApplicationObject;
using Corvanth::Benchmarks::NullParentalControls;

constexpr int kSectorRequestChannel = 92;
constexpr int kSectorChannel = 86;
// Sets how many requests open a bare run; after that each reply sends one request, which keeps the
// number constant until the sectors run out.
constexpr int kInFlight = 2;

// Counts the sectors written into a map (the tile map's notification for each 16 x 16 window).
class SectorCounter : public virtual GCObject
{
public:
    void OnChanged(TileMap*, SpaceEventArgs&) { ++count; }
    int count = 0;
};

struct KeyPair
{
    std::string privateText;
    std::string publicText;
};

KeyPair MakeKeys()
{
    char privateKey[64];
    char publicKey[64];
    if (NetGenerateKeyPair(privateKey, publicKey) != 0)
        throw std::runtime_error("no key pair");
    // The strings take all 64 characters by length, so they do not depend on a terminating zero in
    // the buffers.
    return {std::string(privateKey, 64), std::string(publicKey, 64)};
}

// The report lines of every sector go to the null device while the benchmarks run, so that the
// results stay readable; the writes themselves still happen.
class QuietErrors
{
public:
    // Keeps a duplicate of descriptor 2 so that the destructor can put the original back. The
    // redirection is made on the descriptor itself, so it covers whatever in the process writes to
    // it.
    QuietErrors() : m_saved(::dup(2))
    {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietErrors()
    {
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }

private:
    int m_saved;
};

// The sample world's server and a client's game session logged in to it, for the whole program.
struct WorldSession
{
    WorldSession()
    {
        WritePlayerTemplate(folder);
        const std::vector<std::uint8_t> map = EncodeMapBytes(MakeSampleMap());
        folder.WriteFile("Maps/nm1.map", std::string(map.begin(), map.end()));
        folder.WriteFile("Maps/Patching/Versioning.Velmor.xml", MakeSampleVersioning());
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        fileSystem->Mount(MakeRef<NativeFileSystem>(user.Path().string()));
        storage = GC::New<ObjectStorage>(fileSystem);
        GameSessionResources resources;
        resources.storage = storage;
        resources.hooks = &hooks;
        factory = std::make_unique<SessionStageFactory>(resources);
        const ApplicationObjects objects{GC::New<NullApplicationObject>(), GC::New<NullApplicationObject>(),
                                         GC::New<NullApplicationObject>()};
        service = GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(clock), fileSystem, objects,
                                            factory.get(), &parental);

        NetInit();
        TestGameServer::Options options;
        options.privateKeyText = keys.privateText;
        // The client's timer reads this same clock, and nothing in the fixture advances it: the
        // two ends make progress by being pumped.
        options.clock = &clock;
        server = std::make_unique<TestGameServer>(options);
        server->AddAccount({"guest", "guest", "guest@example.org", {{"Newcomer", "guest", false, 0, {1, 2, 3}}}});
        server->SetWorld(std::make_unique<SampleWorld>(*server, folder.Path().string()));
        world = static_cast<SampleWorld*>(server->GetWorld());
        if (server->Start() != 0)
            throw std::runtime_error("the sample world cannot listen");
        // The port is asked for after Start has succeeded, and the entry carries the public half
        // of the key pair whose private half the server was given.
        service->SetServerList(
            {ServerInfo{"S1", u"Sample world", "127.0.0.1", server->GetPort(), keys.publicText, true, 1}});
        AccountLoginStage* account = service->AccountLogin(u"guest", u"guest");
        PumpUntil([&] { return account->IsReady(); });
        CharacterLoginStage* character = service->CharacterLogin(u"Newcomer", u"guest");
        PumpUntil([&] { return character->IsReady(); });
        session = dynamic_cast<ClientGameSession*>(service->StartGameSession());
        // The cast gives null when the stage is not a game session; testing for that makes the
        // wait end in the exception instead of a null access. The wait also requires that exactly
        // one sector has been served.
        PumpUntil([&] { return session != nullptr && session->IsReady() && world->GetSectorsServed() == 1; });
        PumpUntil([&] { return !session->IsMapPatchPending(); });
        // Subscribed once that first sector is no longer pending, so it is not counted and the
        // first benchmark iteration starts from 0.
        session->LoadMap(SampleWorld::kMap)->GetTileMap()->TileChanged.Subscribe<&SectorCounter::OnChanged>(counter);
    }

    void Pump()
    {
        server->Pump(0);
        service->Poll();
    }
    // Tests before pumping, so a condition that already holds costs no round. With 100,000 rounds
    // and a sleep of 100 microseconds in each, at least ten seconds pass before the exception. The
    // condition runs once more after the loop, so it must bear repeated calls.
    void PumpUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 100'000 && !done(); ++round)
        {
            Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        if (!done())
            throw std::runtime_error("the sample world did not answer");
    }

    // Tells the client that every sector changed, so that it fetches them all again.
    void ChangeEverySector()
    {
        // A new number for each call makes all sectors count as changed again: the first call
        // sends 11, the next 12. The message holds a zero byte, the map and one short for each of
        // the 1,024 sectors, in sector order.
        ++version;
        ScriptBytes versions = Byte(0) + Byte(SampleWorld::kMap);
        for (std::int32_t sector = 0; sector < MapSector::kCount; ++sector)
            versions = versions + Short(version);
        server->SendToGame(kSectorChannel, Scrambled(versions));
    }

    // Declared first, so standard error is silenced before the other members are built and comes
    // back only after they are destroyed.
    QuietErrors quiet;
    KeyPair keys = MakeKeys();
    TempDir folder;
    TempDir user;
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    ObjectStorage* storage = nullptr;
    FakeClock clock{1000};
    // The factory's resources and the service are given plain pointers to the hooks, the controls
    // and the factory, so these are members that live as long as the fixture.
    FakeGameViewHooks hooks;
    NullParentalControls parental;
    std::unique_ptr<SessionStageFactory> factory;
    ClientNetService* service = nullptr;
    std::unique_ptr<TestGameServer> server;
    SampleWorld* world = nullptr;
    ClientGameSession* session = nullptr;
    SectorCounter* counter = GC::New<SectorCounter>();
    std::uint16_t version = 10;
};

WorldSession& Session()
{
    static WorldSession session;
    return session;
}

void BM_FetchEverySectorFromTheSampleWorld(benchmark::State& state)
{
    WorldSession& fixture = Session();
    for (auto _ : state)
    {
        // The count runs on between iterations, so the goal is relative: 1,024 at first, then
        // 2,048. The loop below spins without PumpUntil's sleep, which would add idle time to the
        // result.
        const int target = fixture.counter->count + MapSector::kCount;
        fixture.ChangeEverySector();
        while (fixture.counter->count < target)
            fixture.Pump();
        // The save that follows the last sector is the patch+save benchmark's.
        state.PauseTiming();
        // The next announcement should find the patcher idle, so the save is waited for even
        // though it is not timed.
        fixture.PumpUntil([&] { return !fixture.session->IsMapPatchPending(); });
        state.ResumeTiming();
    }
    state.counters["sectors"] = benchmark::Counter(MapSector::kCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FetchEverySectorFromTheSampleWorld)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two hosts of the transport, encrypted with the same kind of key, exchanging the same sizes: a
// 3-byte request on channel 92 and, for each, a reply of the sector's whole payload on 86.
struct BarePair
{
    BarePair()
    {
        const std::vector<std::vector<std::uint8_t>> patches = EncodeAllSectorPatches(MakeSampleMap());
        // Only the size matters, so the content is filler: a patch of 500 bytes gives a reply of
        // 506.
        for (const std::vector<std::uint8_t>& patch : patches)
            replies.emplace_back(6 + patch.size(), 0x5A);
        server = NetHost::CreateServer(1, 1);
        client = NetHost::CreateClient(1);
        // The callbacks get this pointer back as their owner, so the pair must stay at its address
        // for as long as the hosts are pumped.
        NetHost::SetCallbacks(server, this, nullptr, &BarePair::OnServerPacket, nullptr, nullptr, nullptr);
        NetHost::SetCallbacks(client, this, nullptr, &BarePair::OnClientPacket, nullptr, nullptr, nullptr);
        const int port = StartServerOnFreePort(server, 1, 1, keys.privateText.c_str());
        if (port == 0 || NetHost::Start(client, 0) != 0 ||
            NetHost::Connect(client, 0, "127.0.0.1", port, keys.publicText.c_str()) != 0)
            throw std::runtime_error("the bare pair cannot connect");
        // The first round trip completes the handshake.
        Request(0);
        while (received == 0)
            Pump();
    }

    void Pump()
    {
        NetHost::Pump(client, 0, 0);
        NetHost::Pump(server, 0, 0);
    }
    void Request(int sector)
    {
        // The sector goes low byte first: 700 is sent as 188 and 2, and the server joins them
        // again as 188 | 2 << 8.
        const std::uint8_t request[3] = {SampleWorld::kMap, static_cast<std::uint8_t>(sector & 0xFF),
                                         static_cast<std::uint8_t>(sector >> 8)};
        NetHost::Send(client, 0, kSectorRequestChannel, request, sizeof(request), 0);
    }

    static void OnServerPacket(void* owner, int slot, int, const std::uint8_t* payload, int length)
    {
        auto* pair = static_cast<BarePair*>(owner);
        // The remainder keeps the index inside replies whatever the two bytes hold; a request
        // shorter than three bytes gets the reply of sector 0.
        const int sector = length >= 3 ? (payload[1] | payload[2] << 8) % MapSector::kCount : 0;
        const std::vector<std::uint8_t>& reply = pair->replies[static_cast<std::size_t>(sector)];
        NetHost::Send(pair->server, slot, kSectorChannel, reply.data(), static_cast<int>(reply.size()), 0);
    }
    static void OnClientPacket(void* owner, int, int, const std::uint8_t*, int)
    {
        auto* pair = static_cast<BarePair*>(owner);
        // Replies drive the run: each one sends the next request until next reaches 1,024, and
        // then the last ones drain.
        ++pair->received;
        if (pair->next < MapSector::kCount)
            pair->Request(pair->next++);
    }

    KeyPair keys = MakeKeys();
    std::vector<std::vector<std::uint8_t>> replies;
    NetHost* server = nullptr;
    NetHost* client = nullptr;
    int received = 0;
    // Starts at the end of the range, so the reply to the handshake's request sends no further
    // one; the benchmark sets it to 0 to open a run.
    int next = MapSector::kCount;
};

void BM_BareRoundTripsOfTheSameSizes(benchmark::State& state)
{
    static BarePair pair;
    for (auto _ : state)
    {
        // The handshake left received at 1, so the first goal is 1,025. Reaching the goal means
        // that all 1,024 requests were answered and none spills into the next iteration.
        const int target = pair.received + MapSector::kCount;
        pair.next = 0;
        for (int i = 0; i < kInFlight; ++i)
            pair.Request(pair.next++);
        while (pair.received < target)
            pair.Pump();
    }
    state.counters["sectors"] = benchmark::Counter(MapSector::kCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BareRoundTripsOfTheSameSizes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
