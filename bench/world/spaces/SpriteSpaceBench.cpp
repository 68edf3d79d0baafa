// The space's blocked test over every tile of the game map loaded from a 512 x 512 map file, with
// a warm cell cache and a few hundred creatures, beside a bare read of a uint32_t array of one
// value per tile in the same run; the same over the map with coded levels; and the parts: the
// map's own test, the sprite index alone, and the space over a blank terrain.
#include "../support/LoadedMapFixture.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/MapSprites.h"
#include "world/support/WorldTestSupport.h"

#include <benchmark/benchmark.h>
#include <random>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;
using namespace Corvanth::Bench;

// Sweeps every tile of level 0 in the same row order through different layers, so that the cost of
// a blocked test can be split between terrain, sprite index and the space joining them. One
// fixture serves all the benchmarks: three spaces holding creatures on identical tiles, and one
// asking creature. It builds on the loaded map fixture and warms both maps by a full sweep before
// anything is timed.
constexpr int kCreatures = 300;
// Items per iteration, which turns the times into a rate per tile; 512 a side gives 262,144. The
// cast comes first so that the product is computed as size_t.
constexpr std::size_t kTiles = static_cast<std::size_t>(kSide) * kSide;

struct SpaceFixture
{
    SpaceFixture()
    {
        manager = GC::New<SpriteManager>();
        map = Fixture().map;
        space = GC::New<GridSpace>(map);
        space->Initialize(manager);
        codedSpace = GC::New<GridSpace>(Fixture().codedMap);
        codedSpace->Initialize(manager);
        // Spans the same rectangle as the loaded maps, so the same sweep and creature tiles fit
        // it.
        blank = GC::New<GridSpace>(GC::New<BlankTileMap>(TileRectangle{0, 0, kSide, kSide}));
        blank->Initialize(manager);
        std::mt19937 random(23);
        for (int i = 0; i < kCreatures; ++i)
        {
            // Drawn once per creature, outside the inner loop, so all three spaces get the same
            // layout. Braces fix the order of the two draws, x before y. Tiles may repeat, so
            // fewer than 300 can be occupied.
            const TilePosition tile{static_cast<std::int32_t>(random() % kSide),
                                    static_cast<std::int32_t>(random() % kSide), 0};
            for (GridSpace* target : {space, codedSpace, blank})
            {
                // Each space needs a creature of its own, which makes 900 in all under the one
                // manager.
                auto* creature = GC::New<StubCreature>();
                creature->Initialize(manager);
                creature->MoveTo(tile, target);
            }
        }
        asker = GC::New<StubCreature>();
        asker->Initialize(manager);
        // The asker stands only in the first space, yet it is also the one asking in the other
        // two.
        asker->MoveTo({0, 0, 0}, space);
        // Warm the cell caches.
        AskSpace(*space);
        // The count is thrown away; the sweep is run for its effect on the cache.
        AskSpace(*codedSpace);
    }

    // Adding up the answers makes the result depend on every query, and callers hand it to
    // DoNotOptimize so that the sweep cannot be dropped.
    std::uint32_t AskSpace(GridSpace& target) const
    {
        std::uint32_t blocked = 0;
        for (std::int32_t y = 0; y < kSide; ++y)
            for (std::int32_t x = 0; x < kSide; ++x)
                blocked += target.IsBlocked(asker, {x, y, 0}, false) ? 1 : 0;
        return blocked;
    }

    SpriteManager* manager;
    // The same map object that the first space wraps, so the warming sweep through that space also
    // serves BM_MapIsBlocked.
    Map* map;
    GridSpace* space;
    GridSpace* codedSpace;
    GridSpace* blank;
    StubCreature* asker;
};

// The first call also builds the loaded map fixture, so benchmarks call this before their timed
// loop.
SpaceFixture& Space()
{
    static SpaceFixture fixture;
    return fixture;
}

void BM_SpaceIsBlocked(benchmark::State& state)
{
    SpaceFixture& fixture = Space();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.AskSpace(*fixture.space));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTiles));
}

// With blank terrain below, what remains is mostly the space's own work and its sprite lookup.
void BM_SpaceIsBlockedBlankTerrain(benchmark::State& state)
{
    SpaceFixture& fixture = Space();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.AskSpace(*fixture.blank));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTiles));
}

void BM_SpaceIsBlockedCodedMap(benchmark::State& state)
{
    SpaceFixture& fixture = Space();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.AskSpace(*fixture.codedSpace));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTiles));
}

// Mirrors AskSpace in order and summing but goes straight to the map; the gap between the two is
// what the space adds.
std::uint32_t AskMap(Map& map, Sprite* viewer)
{
    std::uint32_t blocked = 0;
    for (std::int32_t y = 0; y < kSide; ++y)
        for (std::int32_t x = 0; x < kSide; ++x)
            blocked += map.IsBlocked({x, y, 0}, viewer) ? 1 : 0;
    return blocked;
}

void BM_MapIsBlocked(benchmark::State& state)
{
    SpaceFixture& fixture = Space();
    for (auto _ : state)
        benchmark::DoNotOptimize(AskMap(*fixture.map, fixture.asker));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTiles));
}

void BM_MapIsBlockedCodedMap(benchmark::State& state)
{
    SpaceFixture& fixture = Space();
    for (auto _ : state)
        benchmark::DoNotOptimize(AskMap(*Fixture().codedMap, fixture.asker));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTiles));
}

// Asks the first space's sprite index directly, with no terrain involved. The index is fetched
// once, outside the loop, so only the lookups are timed.
void BM_MapSpritesIsBlocked(benchmark::State& state)
{
    SpaceFixture& fixture = Space();
    const MapSprites& index = *fixture.space->GetMapSprites();
    for (auto _ : state)
    {
        std::uint32_t blocked = 0;
        for (std::int32_t y = 0; y < kSide; ++y)
            for (std::int32_t x = 0; x < kSide; ++x)
                blocked += index.IsBlocked({x, y, 0}, fixture.asker) ? 1 : 0;
        benchmark::DoNotOptimize(blocked);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTiles));
}

// Scalar, as the queries are: a vectorised sum would measure the vector unit, not a read.
__attribute__((optimize("no-tree-vectorize"))) std::uint32_t
SumTiles(const std::vector<std::uint32_t>& values)
{
    // Cannot overflow at one value per tile: 262,144 * 255 is 66,846,720.
    std::uint32_t sum = 0;
    for (std::uint32_t value : values)
        sum += value & 0xFF;
    return sum;
}

// The call to Space() is only for its effect: even when this benchmark runs alone, the whole
// fixture exists in memory as it does for the others.
void BM_BareTileRead(benchmark::State& state)
{
    Space();
    const std::vector<std::uint32_t>& values = Fixture().bareTiles;
    for (auto _ : state)
        benchmark::DoNotOptimize(SumTiles(values));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTiles));
}

BENCHMARK(BM_SpaceIsBlocked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpaceIsBlockedCodedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpaceIsBlockedBlankTerrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapIsBlocked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapIsBlockedCodedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSpritesIsBlocked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTileRead)->Unit(benchmark::kMillisecond);

} // namespace
