// Route search on a 512 x 512 map with 30 % walls from a fixed seed: a goal walled in (the search
// ends at its node limit of 1000) and a goal about 100 steps away, each beside a bare 8-neighbour
// breadth-first flood over a plain bool grid that visits as many tiles as the search expanded.
#include "core/GC.h"
#include "support/GridTileMap.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/Pathfinder.h"
#include "world/sprites/SpriteManager.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <list>
#include <random>
#include <vector>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;

// Times route searches over one shared random map and, for each goal, a plain flood that does a
// matching amount of work. Before its timed loop a benchmark runs one extra search, and the map's
// question counter tells how many tiles that search expanded; the flood benchmarks take this
// number as their tile budget. The map, space, walker and goals sit in a fixture built on first
// use, before timing starts. The counter keeps running through the timed searches too, so only
// differences between two readings mean anything.
constexpr std::int32_t kSide = 512;
constexpr TilePosition kStart{100, 100, 0};
constexpr TilePosition kWalledGoal{140, 100, 0};

// The grid map with its walls in a plain array, counting the steps asked for (eight for every
// expanded tile).
class WalledTileMap : public GridTileMap
{
public:
    // Row-major lookup that ignores level and sprite: (140, 98) reads element 98 * 512 + 140 =
    // 50316. The index is not checked, so positions must lie inside the map and the walls must be
    // filled first.
    bool IsBlocked(const TilePosition& p, Sprite*) override
    {
        return walls[static_cast<std::size_t>(p.y) * kSide + static_cast<std::size_t>(p.x)] != 0;
    }
    // Counts the question and leaves the answer to the base class. RouteFixture::Expanded turns
    // the count into tiles, so an override that skipped or doubled the increment would also change
    // the floods' budget.
    bool CanEnter(const TilePosition& position, std::int32_t dx, std::int32_t dy, TilePosition& out) override
    {
        ++questions;
        return GridTileMap::CanEnter(position, dx, dy, out);
    }

    // One byte per tile, row by row; nonzero is a wall.
    std::vector<std::uint8_t> walls;
    std::uint64_t questions = 0;
};

class Walker : public Sprite
{
public:
    std::string_view GetTypeName() const override { return "Walker"; }
};

struct RouteFixture
{
    // The order matters: random walls first, then the fixed edits around start and goal, then the
    // trial searches for the reachable goal, which need the finished walls and a walker already
    // placed in the space.
    RouteFixture() : map(GC::New<WalledTileMap>()), manager(GC::New<SpriteManager>())
    {
        map->Reset({0, 0, kSide, kSide});
        map->walls.assign(static_cast<std::size_t>(kSide) * kSide, 0);
        // The standard fixes this engine's output, and the plain modulo below avoids
        // library-specific distributions, so the walls are the same on each platform.
        std::mt19937 random(41);
        for (std::int32_t y = 0; y < kSide; ++y)
            for (std::int32_t x = 0; x < kSide; ++x)
            {
                map->SetLevel(x, y, 0, 1);
                // Remainders 0 to 29 out of 100 become walls, stored as 1.
                map->walls[static_cast<std::size_t>(y) * kSide + x] = random() % 100 < 30;
            }
        auto wall = [&](std::int32_t x, std::int32_t y, std::uint8_t value)
        { map->walls[static_cast<std::size_t>(y) * kSide + x] = value; };
        // The random fill may have put a wall on the start tile.
        wall(kStart.x, kStart.y, 0);
        // A ring of walls two tiles out around the walled-in goal.
        for (std::int32_t d = -2; d <= 2; ++d)
        {
            // Covers x 138 to 142 at y 98 and 102, and the matching columns at x 138 and 142. The
            // corners are written twice, which does no harm; the closed corners also stop diagonal
            // steps.
            wall(kWalledGoal.x + d, kWalledGoal.y - 2, 1);
            wall(kWalledGoal.x + d, kWalledGoal.y + 2, 1);
            wall(kWalledGoal.x - 2, kWalledGoal.y + d, 1);
            wall(kWalledGoal.x + 2, kWalledGoal.y + d, 1);
        }
        space = GC::New<GridSpace>(map);
        space->Initialize(manager);
        walker = GC::New<Walker>();
        walker->Initialize(manager);
        walker->MoveTo(kStart, space);

        // The first free goal east of the start whose route is 100 steps or more.
        for (std::int32_t x = kStart.x + 60; x < kSide && reachableGoal.x == 0; ++x)
        {
            // A fresh list per candidate, so the length tested belongs to this goal alone. An x of
            // 0 in reachableGoal means none found yet and keeps the loop going.
            std::list<TilePosition> route;
            if (Pathfinder(walker).GetRoute({x, kStart.y, 0}, space, route, 0.0f, 0.0f, true, 1000, true) &&
                route.size() >= 100)
                reachableGoal = {x, kStart.y, 0};
        }
        // The flood's copy has the opposite sense to the walls: true is open ground.
        grid.resize(map->walls.size());
        for (std::size_t i = 0; i < grid.size(); ++i)
            grid[i] = map->walls[i] == 0;
    }

    // How many tiles one search expands.
    std::uint64_t Expanded(const TilePosition& goal, std::size_t& routeLength)
    {
        std::list<TilePosition> route;
        // The counter is never reset, so the cost of this search is the difference: 8,000 new
        // questions make 1,000 expanded tiles.
        const std::uint64_t before = map->questions;
        Pathfinder(walker).GetRoute(goal, space, route, 0.0f, 0.0f, true, 1000, true);
        routeLength = route.size();
        return (map->questions - before) / 8;
    }

    WalledTileMap* map;
    SpriteManager* manager;
    GridSpace* space = nullptr;
    Walker* walker = nullptr;
    TilePosition reachableGoal;
    std::vector<bool> grid;
};

// Built once, on the first call, and shared by all four benchmarks.
RouteFixture& Fixture()
{
    static RouteFixture fixture;
    return fixture;
}

// The first search supplies the reported counters and is not timed. Each timed pass starts with an
// empty list, so building and freeing the route is part of the measurement.
void Search(benchmark::State& state, const TilePosition& goal)
{
    RouteFixture& fixture = Fixture();
    std::size_t routeLength = 0;
    const std::uint64_t expanded = fixture.Expanded(goal, routeLength);
    for (auto _ : state)
    {
        std::list<TilePosition> route;
        benchmark::DoNotOptimize(
            Pathfinder(fixture.walker).GetRoute(goal, fixture.space, route, 0.0f, 0.0f, true, 1000, true));
        benchmark::DoNotOptimize(route.size());
    }
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["route"] = static_cast<double>(routeLength);
}

// Pops `tiles` tiles in breadth-first order, looking at all eight neighbours of each.
std::uint64_t Flood(const std::vector<bool>& grid, std::uint64_t tiles)
{
    // Tiles are marked when queued, not when popped, so none enters the queue twice.
    std::vector<std::uint8_t> seen(grid.size(), 0);
    std::vector<std::uint32_t> queue;
    // A pop adds at most eight tiles, so this room (8,001 for 1,000 tiles) rules out reallocation
    // during the flood.
    queue.reserve(tiles * 8 + 1);
    const std::uint32_t start = static_cast<std::uint32_t>(kStart.y * kSide + kStart.x);
    queue.push_back(start);
    seen[start] = 1;
    std::size_t head = 0;
    std::uint64_t popped = 0;
    // Ends early if the open area around the start runs out; the return value is then below the
    // budget.
    while (head < queue.size() && popped < tiles)
    {
        const std::uint32_t at = queue[head++];
        ++popped;
        const std::int32_t x = static_cast<std::int32_t>(at % kSide);
        const std::int32_t y = static_cast<std::int32_t>(at / kSide);
        for (std::int32_t dx = -1; dx <= 1; ++dx)
            for (std::int32_t dy = -1; dy <= 1; ++dy)
            {
                const std::int32_t nx = x + dx;
                const std::int32_t ny = y + dy;
                // Tested before the index is formed: x = -1 would otherwise land on column 511 of
                // the row above.
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= kSide || ny >= kSide)
                    continue;
                const std::uint32_t next = static_cast<std::uint32_t>(ny * kSide + nx);
                if (!seen[next] && grid[next])
                {
                    seen[next] = 1;
                    queue.push_back(next);
                }
            }
    }
    return popped;
}

// The goal only sets how many tiles to visit; the flood itself always spreads from kStart. The
// counter shows what the last flood really popped, which can be compared with the search's own
// figure.
void FloodLike(benchmark::State& state, const TilePosition& goal)
{
    RouteFixture& fixture = Fixture();
    std::size_t routeLength = 0;
    const std::uint64_t expanded = fixture.Expanded(goal, routeLength);
    std::uint64_t popped = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(popped = Flood(fixture.grid, expanded));
    state.counters["expanded"] = static_cast<double>(popped);
}

void BM_RouteUnreachable(benchmark::State& state)
{
    Search(state, kWalledGoal);
}
void BM_FloodUnreachable(benchmark::State& state)
{
    FloodLike(state, kWalledGoal);
}
// Reading the goal here builds the fixture if needed, trial searches included, before the timed
// loop begins.
void BM_RouteReachable(benchmark::State& state)
{
    Search(state, Fixture().reachableGoal);
}
void BM_FloodReachable(benchmark::State& state)
{
    FloodLike(state, Fixture().reachableGoal);
}

BENCHMARK(BM_RouteUnreachable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodUnreachable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteReachable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodReachable)->Unit(benchmark::kMicrosecond);

} // namespace
