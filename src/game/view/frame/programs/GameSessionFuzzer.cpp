// libFuzzer target of the game session's packet handling: every input is a fresh session, built
// the way the client builds it (the session factory, the client's view hooks with their
// appearance creatures, a sprite manager, an empty map "Maps/nm1.map" and a network client on a
// loopback connection that drains what the session sends), which the input feeds records of
// (channel, flags, length, payload) through ClientGameSession::HandlePacket. The seeds start with
// a map change to map 1, which puts the own player into a world the other records act in. A
// frame runs and a collection is forced every few packets, and after every packet the sprite
// manager's books are checked. One packet may grow the heap by at most 16 MiB (and by what the map
// loads it causes take) and take at most 3 s; an input holds at most 64 records.
//
// Record: channel byte, flags byte (bit 0: the payload is scrambled first, byte i XOR (i + 1), as
// the server does), payload length (two bytes, low first), payload. A cut-short last record
// takes what is left.
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/stream/Stream.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/session/stage/GameSessionFactory.h"
#include "game/session/world/SessionSprites.h"
#include "game/view/frame/ClientViewHooks.h"
#include "net/session/NetNeighbours.h"
#include "net/stages/ClientNetService.h"
#include "net/support/LoopbackSupport.h"
#include "net/wire/NetHost.h"
#include "net/wire/NetTimer.h"
#include "net/wire/NetworkClient.h"
#include "net/wire/ipacket.h"
#include "world/map/Map.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

constexpr std::size_t kMaxRecords = 64;
constexpr std::size_t kPacketsPerCollection = 4;
constexpr std::size_t kAllocationBudget = std::size_t{16} << 20;
constexpr float kFrameSeconds = 0.05f;
// Far above what a packet takes under the sanitizers (a map change, the costliest, about 0.1 s).
constexpr std::chrono::seconds kWorkBudget{3};

// The bytes the heap holds, and the most it held since the last reset.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void OnMalloc(const volatile void*, std::size_t size)
{
    const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed))
    {
    }
}
void OnFree(const volatile void* pointer)
{
    g_live.fetch_sub(__sanitizer_get_allocated_size(const_cast<const void*>(pointer)), std::memory_order_relaxed);
}

// How far loading a map grows the heap at most.
std::size_t g_mapLoadGrowth = 0;

// How far the heap grew above its size at the start.
struct HeapGrowth
{
    std::size_t start = g_live.load(std::memory_order_relaxed);
    HeapGrowth() { g_peak.store(start, std::memory_order_relaxed); }
    std::size_t Peak() const
    {
        const std::size_t peak = g_peak.load(std::memory_order_relaxed);
        return peak > start ? peak - start : 0;
    }
};

[[noreturn]] void Fail(const char* what, int channel)
{
    std::fprintf(stderr, "game session fuzzer: %s (last packet on channel %d)\n", what, channel);
    std::abort();
}

// The client's stage factory, as the client program builds it over its view hooks.
class Stages final : public ClientStageFactory
{
public:
    explicit Stages(GameSessionResources resources) : m_sessions(resources) {}

    ConnectionStage* CreateServerListStage(NetService&, ConnectionStage*) override { return nullptr; }
    ConnectionStage* CreateGameSession(NetService& service, ConnectionStage* previous) override
    {
        return m_sessions.CreateGameSession(service, previous);
    }
    SessionSpriteManager* CreateSpriteManager() override { return m_sessions.CreateSpriteManager(); }

    ClientGameSession* NewSession(NetService& service) const
    {
        return m_sessions.CreateGameSession(service, service.GetInitializationStage());
    }

private:
    GameSessionFactory m_sessions;
};

// The data folder, counting the map files read: each map a packet loads (a map change, a
// creature on another map) may grow the heap by one map load more, since the map file, not the
// packet, decides its size.
class DataFolder final : public NativeFileSystem
{
public:
    using NativeFileSystem::NativeFileSystem;

    RefPtr<Stream> Open(const std::string& path, std::uint32_t access, VirtualFileSystem& fileSystem) override
    {
        RefPtr<Stream> stream = NativeFileSystem::Open(path, access, fileSystem);
        // The map reader's opens, not the session's look whether a map file is there.
        if (stream && path.starts_with("Maps/nm") && (access & FileAccess::Sequential) != 0)
            ++m_mapsRead;
        return stream;
    }
    std::size_t GetMapsRead() const { return m_mapsRead; }

private:
    std::size_t m_mapsRead = 0;
};

class NoParentalControls final : public ParentalControls
{
public:
    int GetPlayMode() const override { return 0; }
    std::u16string GetFriendsList() const override { return {}; }
};

// The client's application objects (storage, localizer, art archives), which the world keeps
// without looking into them.
class ApplicationPart final : public ApplicationObject
{
public:
    std::size_t GetSize() const override { return sizeof(ApplicationPart); }
};

void Ignore(void*, int, int, const std::uint8_t*, int) {}
void IgnoreConnect(void* owner, int, std::uint32_t, const char*, int failed)
{
    *static_cast<int*>(owner) = failed ? -1 : 1;
}
void IgnoreDisconnect(void*, int) {}

// What stays from one input to the next: the data folder, storage, net service and the server
// end of the loopback connection.
struct World
{
    std::filesystem::path folder;
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    RefPtr<DataFolder> data;
    ObjectStorage* storage = nullptr;
    ClientViewHooks hooks;
    std::unique_ptr<Stages> stages;
    NoParentalControls parental;
    ApplicationObjects objects{};
    // Each input's own service, whose chain ends in the input's session.
    ClientNetService* service = nullptr;
    NetHost* server = nullptr;
    NetworkClient* client = nullptr;
    int connected = 0;

    void Collect(GCObject* extra = nullptr) const
    {
        GC::RequestPause(false);
        TaskQueue::AddSharedQueuesAsRoots();
        GC::AddRoot(storage);
        for (ApplicationObject* object : objects)
            GC::AddRoot(object);
        GC::AddRoot(service);
        GC::AddRoot(client);
        GC::AddRoot(extra);
        GC::Collect();
    }

    void Pump() const
    {
        client->Poll();
        NetHost::Pump(server, 0, 0);
    }

    // A net service over the loopback client whose chain has no game session yet.
    void NewService()
    {
        service = GC::New<ClientNetService>(std::make_unique<MonotonicNetTimer>(), fileSystem, objects, stages.get(),
                                            &parental);
        service->SetClient(client);
    }
};

World& GetWorld()
{
    static World* world = []
    {
        auto* w = new World;
        char pattern[] = "/tmp/velmor-session-fuzz-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            Fail("no temporary folder", -1);
        w->folder = pattern;
        // The player template and the objects and creatures the seeds name.
        const auto write = [w](const std::string& path, const std::string& strings)
        {
            std::filesystem::create_directories((w->folder / path).parent_path());
            std::ofstream(w->folder / path) << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n"
                                               "<Object><Strings>"
                                            << strings << "</Strings></Object>\n";
        };
        write(GameSessionResources::kDefaultPlayerTemplate, "<String Key=\"Name\" Value=\"Ann\"/>");
        write("Data/Objects/1.xml", "<String Key=\"Name (singular)\" Value=\"Stone\"/>");
        write("Data/Objects/5.xml", "<String Key=\"Name (singular)\" Value=\"Sword\"/>");
        write("Data/Creatures/3.xml", "<String Key=\"Name\" Value=\"Rat\"/>");
        write("Data/Creatures/4.xml", "<String Key=\"Name\" Value=\"Wolf\"/>");
        std::filesystem::create_directories(w->folder / "Maps");
        w->data = MakeRef<DataFolder>(w->folder.string());
        w->fileSystem->Mount(w->data);
        w->storage = GC::New<ObjectStorage>(w->fileSystem);
        Map* map = GC::New<Map>(w->storage);
        map->Reset({0, 0, 512, 512});
        if (!map->SaveToSource(MakeRef<Path>(w->fileSystem, "Maps/nm1.map")))
            Fail("the map cannot be saved", -1);
        std::atexit([] { std::filesystem::remove_all(GetWorld().folder); });

        GameSessionResources resources;
        resources.storage = w->storage;
        resources.hooks = &w->hooks;
        w->stages = std::make_unique<Stages>(resources);
        w->objects = {GC::New<ApplicationPart>(), GC::New<ApplicationPart>(), GC::New<ApplicationPart>()};

        w->server = NetHost::CreateServer(1, 1);
        NetHost::SetCallbacks(w->server, &w->connected, &IgnoreConnect, &Ignore, &IgnoreDisconnect, nullptr,
                              nullptr);
        const int port = Testing::StartServerOnFreePort(w->server, 1, 1, nullptr);
        if (port == 0)
            Fail("no loopback port", -1);
        w->client = GC::New<NetworkClient>("127.0.0.1", port, "");
        Testing::PollUntil([w] { return w->connected != 0; }, [w] { w->Pump(); });
        if (w->connected != 1)
            Fail("the loopback connection failed", -1);
        __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
        const HeapGrowth growth;
        Map* loaded = GC::New<Map>(w->storage);
        if (!loaded->Load(MakeRef<Path>(w->fileSystem, "Maps/nm1.map")))
            Fail("the map cannot be loaded", -1);
        g_mapLoadGrowth = growth.Peak();
        return w;
    }();
    return *world;
}

// The books of the sprite manager: every sprite once, bound to it, in address order; the
// controlled sprites and the observable list hold only its sprites, the own player first and
// once, on one of the manager's maps.
void CheckSprites(ClientGameSession& session, int channel)
{
    SessionSprites& sprites = *session.GetSprites();
    const std::vector<Sprite*>& all = sprites.GetSprites();
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        if (all[i] == nullptr)
            Fail("a null sprite is listed", channel);
        if (i > 0 && !(all[i - 1] < all[i]))
            Fail("the sprites are not in address order, or one is listed twice", channel);
        if (all[i]->GetManager() != &sprites)
            Fail("a listed sprite is bound to no or another manager", channel);
    }
    std::set<Sprite*> controlled;
    for (Sprite* sprite : sprites.GetControlledSprites())
    {
        if (!controlled.insert(sprite).second)
            Fail("a controlled sprite is listed twice", channel);
        if (!sprites.Contains(sprite))
            Fail("a controlled sprite is not in the manager", channel);
    }
    if (Model::Player* player = session.FindPlayer())
    {
        if (sprites.GetControlledSprites().front() != player)
            Fail("the own player is not the first controlled sprite", channel);
        std::int32_t map = -1;
        if (SpriteLocation* space = player->GetSpace(); space != nullptr && space->GetTileMapId(map))
            if (sprites.FindMapEntry(space) < 0)
                Fail("the own player lies in a map the manager does not know", channel);
    }
    if (sprites.HasObservableList())
        for (Sprite* sprite : sprites.GetObservableList()->GetAll())
            if (!sprites.Contains(sprite))
                Fail("the observable list holds a sprite the manager lost", channel);
}

void Deliver(ClientGameSession& session, std::uint8_t channel, std::vector<std::uint8_t>& payload)
{
    payload.reserve(1);
    ipacket packet(channel, payload.data(), static_cast<std::uint32_t>(payload.size()));
    NetworkPacketEventArgs args(&packet);
    World& world = GetWorld();
    const std::size_t mapsBefore = world.data->GetMapsRead();
    const HeapGrowth growth;
    const auto start = std::chrono::steady_clock::now();
    // The session's own dispatch (GameSession::OnPacketReceived) catches the same way.
    try
    {
        session.HandlePacket(args);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "game session: packet of channel %d dropped: %s\n", channel, error.what());
    }
    if (std::chrono::steady_clock::now() - start > kWorkBudget)
        Fail("one packet worked more than 3 s", channel);
    if (growth.Peak() > kAllocationBudget + (world.data->GetMapsRead() - mapsBefore) * g_mapLoadGrowth)
    {
        std::fprintf(stderr, "game session fuzzer: the heap grew by %zu bytes\n", growth.Peak());
        Fail("one packet grew the heap by more than 16 MiB", channel);
    }
}

// A frame of the client: the service (network client, timer, the stage's update) and the
// sprites' refresh.
void Frame(World& world, ClientGameSession& session)
{
    world.service->Poll();
    NetHost::Pump(world.server, 0, 0);
    session.GetSprites()->Refresh(kFrameSeconds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = GetWorld();
    world.NewService();
    ClientGameSession* session = world.stages->NewSession(*world.service);
    session->Try();
    for (int round = 0; round < 3 && !session->IsReady(); ++round)
        world.service->Poll();
    if (!session->IsReady())
        Fail("the session did not start", -1);
    std::size_t offset = 0;
    std::size_t records = 0;
    int channel = -1;
    while (offset + 2 <= size && records < kMaxRecords)
    {
        channel = data[offset];
        const bool scrambled = (data[offset + 1] & 1) != 0;
        offset += 2;
        std::size_t length = size - offset;
        if (offset + 2 <= size)
        {
            length = std::min<std::size_t>(data[offset] | (data[offset + 1] << 8), size - offset - 2);
            offset += 2;
        }
        else
            length = 0;
        std::vector<std::uint8_t> payload(data + offset, data + offset + length);
        offset += length;
        if (scrambled)
            for (std::size_t i = 0; i < payload.size(); ++i)
                payload[i] ^= static_cast<std::uint8_t>(i + 1);
        Deliver(*session, static_cast<std::uint8_t>(channel), payload);
        CheckSprites(*session, channel);
        if (++records % kPacketsPerCollection == 0)
        {
            Frame(world, *session);
            CheckSprites(*session, channel);
            world.Collect(session);
            CheckSprites(*session, channel);
        }
    }
    Frame(world, *session);
    CheckSprites(*session, channel);
    session->FinishWithError("input done");
    world.service = nullptr;
    world.Collect();
    return 0;
}
