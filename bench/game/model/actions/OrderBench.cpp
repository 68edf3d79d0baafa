// Orders as the game view gives them: 10,000 attacks on an adjacent creature (default entry,
// InvokeIfTargetable, ReplaceSubActions, the plan down to its packet on a recording manager)
// beside building and sending the same 10,000 packets bare; and the route planning of a walking
// MoveToAction (limit 125, 512 x 512 map, 30 % walls) beside the same Pathfinder::GetRoute alone.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/model/actions/MenuAction.h"
#include "game/model/actions/MoveToAction.h"
#include "game/model/creatures/Creature.h"
#include "net/wire/opacket.h"
#include "support/GridTileMap.h"
#include "support/TempDir.h"
#include "world/spaces/ActionTarget.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/Pathfinder.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <list>
#include <random>
#include <vector>

namespace Corvanth
{
namespace
{

// Times two parts of a creature's actions, each against the bare work beneath it: orders against
// the packets they end in, and a walk's route planning against a direct Pathfinder call.
// OrderWorld supplies the storage, manager, map and space, and the order benchmarks each build a
// small one of their own. The route benchmarks share one large walled world, built on first use,
// whose mover has already started its walk. Each pair is run as two separate benchmarks and once
// more with both sides in turns, which yields a ratio.
constexpr int kOrders = 10000;
constexpr std::int32_t kSide = 512;
constexpr TilePosition kStart{100, 100, 0};
constexpr TilePosition kGoal{112, 104, 0};
constexpr std::uint32_t kRouteNodeLimit = 125;

const char* const kCreature = R"xml(<?xml version="1.0" encoding="utf-8" standalone="yes" ?>
<Object><Floats><Float Key="Movement Rate" Value="1" /></Floats></Object>
)xml";

// Keeps the last packet and counts the bytes, as a connection would take them.
class RecordingManager : public SpriteManager
{
public:
    // Only the latest packet is kept, so each one overwrites the start of the buffer and has to
    // fit its 16 bytes. The added one makes a packet with three bytes of data count as four, and
    // the "packets" counter below relies on that.
    void SendPacket(const opacket& packet) override
    {
        std::memcpy(last, packet.GetData(), packet.GetLength());
        bytes += packet.GetLength() + 1;
    }

    std::uint8_t last[16] = {};
    std::uint64_t bytes = 0;
};

// A grid map whose walls sit in a plain array.
class WalledTileMap : public Testing::GridTileMap
{
public:
    bool IsBlocked(const TilePosition& p, Sprite*) override
    {
        return walls[static_cast<std::size_t>(p.y) * kSide + static_cast<std::size_t>(p.x)] != 0;
    }

    // One byte for each tile; anything but zero blocks it. OrderWorld starts with an open floor,
    // and RouteWorld adds the walls afterwards.
    std::vector<std::uint8_t> walls;
};

class OrderWorld
{
public:
    // The creature's document is written before NewCreature first asks the storage for it. The
    // manager gets its storage and observable list before the space is initialized with it, so
    // creatures made later find both in place.
    explicit OrderWorld(std::int32_t side) : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_folder.WriteFile("Data/Creatures/1.xml", kCreature);
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        storage = GC::New<ObjectStorage>(m_fileSystem);
        manager = GC::New<RecordingManager>();
        manager->SetObjectStorage(storage);
        manager->SetObservableList(GC::New<ObservableList>(manager));
        map = GC::New<WalledTileMap>();
        map->Reset({0, 0, side, side});
        map->walls.assign(static_cast<std::size_t>(side) * side, 0);
        space = GC::New<GridSpace>(map);
        space->Initialize(manager);
    }

    // All creatures come from the same document. Each is initialized with the manager first and
    // only then placed on its tile.
    Model::Creature* NewCreature(const TilePosition& tile)
    {
        Model::Creature* creature = Model::Creature::CreateCreature(storage->Get("Data/Creatures/1.xml"));
        creature->Initialize(manager);
        creature->PlaceAt(space, tile);
        return creature;
    }

    // Frees the orders of the last round, as the frame loop's collections do.
    void Collect()
    {
        // The world holds its objects by raw pointer, so the manager and the space are named as
        // roots before the collection. The storage, the map and the creatures that a benchmark
        // still uses are not named here, so they have to be reachable from those roots.
        GC::RequestPause(false);
        TaskQueue::AddSharedQueuesAsRoots();
        GC::AddRoot(manager);
        GC::AddRoot(space);
        GC::Collect();
    }

    ObjectStorage* storage;
    RecordingManager* manager;
    WalledTileMap* map;
    GridSpace* space;

private:
    // Declared before the file system, so it is destroyed after it: the folder outlasts the file
    // system mounted on it.
    Testing::TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
};

void BM_OrdersOnAdjacentTargets(benchmark::State& state)
{
    OrderWorld world(16);
    Model::Creature* actor = world.NewCreature({5, 5, 0});
    Model::Creature* target = world.NewCreature({6, 5, 0});
    // An id above 255 needs both bytes of the short that the bare packets write.
    target->SetId(300);
    for (auto _ : state)
    {
        for (int order = 0; order < kOrders; ++order)
        {
            // The last blow's animation has played.
            actor->ClearAnimationRequests();
            // Each order takes the whole path of a click: a new target, the search for the default
            // entry, the invocation, and the replacement of the actor's current actions. The
            // objects made on the way are left for the collection after the round.
            auto* click = GC::New<ActionTarget>(target);
            Model::MenuAction* entry = actor->FindDefaultMenuEntry(click);
            actor->ReplaceActions(Model::InvokeIfTargetable(actor, {}, click, entry));
        }
        // A round leaves the garbage of 10,000 orders behind. Collecting it with the timer stopped
        // keeps the heap from growing over the run without charging the orders for it.
        state.PauseTiming();
        world.Collect();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(world.manager->bytes);
    // Four is three bytes of data plus the one that SendPacket adds. One packet for each order
    // gives 10,000 for each iteration, so a lower figure means that some orders sent nothing.
    state.counters["packets"] = static_cast<double>(world.manager->bytes / 4);
}
BENCHMARK(BM_OrdersOnAdjacentTargets)->Unit(benchmark::kMillisecond);

void BM_SamePacketsBare(benchmark::State& state)
{
    OrderWorld world(16);
    Model::Creature* actor = world.NewCreature({5, 5, 0});
    Model::Creature* target = world.NewCreature({6, 5, 0});
    target->SetId(300);
    for (auto _ : state)
    {
        for (int order = 0; order < kOrders; ++order)
        {
            // A short and a byte make the three bytes of data. Id and direction are read from the
            // creatures for each packet, so that these reads are part of the bare cost too.
            opacket packet(10);
            packet.WriteShort(static_cast<std::uint16_t>(target->GetId()));
            packet.WriteByte(static_cast<std::uint8_t>(actor->GetFacingDirection()));
            world.manager->SendPacket(packet);
        }
    }
    benchmark::DoNotOptimize(world.manager->bytes);
}
BENCHMARK(BM_SamePacketsBare)->Unit(benchmark::kMillisecond);

// A mover that has taken the first step of its walk toward the goal: both benchmarks below
// plan from the tile it steps to.
struct RouteWorld
{
    RouteWorld() : world(kSide)
    {
        // With a fixed seed the walls are the same on each run. Of the 262,144 tiles about 78,600
        // are blocked, as 30 of the 100 remainders count as a wall.
        std::mt19937 random(41);
        for (std::size_t index = 0; index < world.map->walls.size(); ++index)
            world.map->walls[index] = random() % 100 < 30;
        // The random fill may have put a wall on either end, so both are opened after it and
        // before the mover is placed. The goal (112, 104) has the index 104 * 512 + 112 = 53360.
        for (const TilePosition& free : {kStart, kGoal})
            world.map->walls[static_cast<std::size_t>(free.y) * kSide + free.x] = 0;
        mover = world.NewCreature(kStart);
        walk = GC::New<Model::MoveToAction>(GC::New<RouteTarget>(kGoal, world.space), 0.0f, false, false,
                                            false, false, true);
        walk->Start(mover);
    }

    OrderWorld world;
    Model::Creature* mover;
    Model::MoveToAction* walk;
};

RouteWorld& Routes()
{
    static RouteWorld routes;
    return routes;
}

// Nothing animates the mover between the runs, so each one plans the same walk again. The "found"
// counter is a plain sum and equals the iterations when every plan succeeds.
void BM_MoveToActionPlanning(benchmark::State& state)
{
    RouteWorld& routes = Routes();
    std::int64_t found = 0;
    for (auto _ : state)
        found += routes.walk->ComputeRoute() ? 1 : 0;
    state.counters["found"] = static_cast<double>(found);
    state.counters["route"] = static_cast<double>(routes.walk->GetRoute().size());
}
BENCHMARK(BM_MoveToActionPlanning)->Unit(benchmark::kMicrosecond);

void BM_GetRouteAlone(benchmark::State& state)
{
    RouteWorld& routes = Routes();
    std::int64_t found = 0;
    std::list<TilePosition> route;
    // A new Pathfinder is made for each run, so its construction is timed too. The list is reused
    // and holds the last route at the end; its length and the "found" counter can be set beside
    // those of BM_MoveToActionPlanning to see that both solved the same problem.
    for (auto _ : state)
        found += Pathfinder(routes.mover)
                         .GetRoute(kGoal, routes.world.space, route, 0.0f, 2.0f, true, kRouteNodeLimit, true)
                     ? 1
                     : 0;
    state.counters["found"] = static_cast<double>(found);
    state.counters["route"] = static_cast<double>(route.size());
}
BENCHMARK(BM_GetRouteAlone)->Unit(benchmark::kMicrosecond);

// Both of the above in turns, each timed on its own, so that the ratio compares runs under the same
// load of a shared machine.
void BM_PlanningBesideGetRoute(benchmark::State& state)
{
    RouteWorld& routes = Routes();
    std::list<TilePosition> route;
    std::chrono::steady_clock::duration planning{};
    std::chrono::steady_clock::duration bare{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(routes.walk->ComputeRoute());
        // One reading ends the first span and starts the second, so no time falls between the two.
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            Pathfinder(routes.mover)
                .GetRoute(kGoal, routes.world.space, route, 0.0f, 2.0f, true, kRouteNodeLimit, true));
        const auto end = std::chrono::steady_clock::now();
        planning += middle - start;
        bare += end - middle;
    }
    // The sums are divided, not the single runs averaged: spans of 30 and 20 against 20 and 20
    // give 50 / 40 = 1.25. One run upset by other load thus weighs little.
    state.counters["ratio"] = static_cast<double>(planning.count()) / static_cast<double>(bare.count());
}
BENCHMARK(BM_PlanningBesideGetRoute)->Unit(benchmark::kMicrosecond);

// The reported time covers both halves of a round, so the result to read is the "ratio" counter.
// Both halves use the same two creatures and give as many orders as bare packets.
void BM_OrdersBesideBarePackets(benchmark::State& state)
{
    OrderWorld world(16);
    Model::Creature* actor = world.NewCreature({5, 5, 0});
    Model::Creature* target = world.NewCreature({6, 5, 0});
    target->SetId(300);
    std::chrono::steady_clock::duration orders{};
    std::chrono::steady_clock::duration bare{};
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int order = 0; order < kOrders; ++order)
        {
            actor->ClearAnimationRequests();
            auto* click = GC::New<ActionTarget>(target);
            actor->ReplaceActions(
                Model::InvokeIfTargetable(actor, {}, click, actor->FindDefaultMenuEntry(click)));
        }
        const auto middle = std::chrono::steady_clock::now();
        for (int order = 0; order < kOrders; ++order)
        {
            opacket packet(10);
            packet.WriteShort(static_cast<std::uint16_t>(target->GetId()));
            packet.WriteByte(static_cast<std::uint8_t>(actor->GetFacingDirection()));
            world.manager->SendPacket(packet);
        }
        const auto end = std::chrono::steady_clock::now();
        orders += middle - start;
        bare += end - middle;
        // The collection comes after the last clock reading, so it is in neither sum; stopping the
        // timer keeps it out of the reported time as well.
        state.PauseTiming();
        world.Collect();
        state.ResumeTiming();
    }
    state.counters["ratio"] = static_cast<double>(orders.count()) / static_cast<double>(bare.count());
}
BENCHMARK(BM_OrdersBesideBarePackets)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
