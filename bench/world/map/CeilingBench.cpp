// The ceiling computer: IsHidden over a 64 x 64 view on 8 levels inside a roofed building, beside
// a bare bit test of a byte grid of the same size; and one flood fill of a 64 x 64 building.
#include "core/GC.h"
#include "support/GridTileMap.h"
#include "world/map/CeilingComputer.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;

constexpr std::int32_t kView = 64;

struct CeilingFixture
{
    CeilingFixture() : map(GC::New<GridTileMap>()), computer(GC::New<CeilingComputer>())
    {
        // A 64 x 64 building with a roof on level 2, inside a 128 x 128 map.
        map->Reset({0, 0, 128, 128});
        for (std::int32_t x = 0; x < 128; ++x)
            for (std::int32_t y = 0; y < 128; ++y)
                map->SetLevel(x, y, 0, 1);
        for (std::int32_t x = 32; x < 32 + kView; ++x)
            for (std::int32_t y = 32; y < 32 + kView; ++y)
                map->SetLevel(x, y, 2, 1);
        bool recomputed = false;
        computer->Update({64, 64, 0}, map, recomputed);
        bits.assign(static_cast<std::size_t>(kView) * kView, 0);
        for (std::size_t i = 0; i < bits.size(); i += 3)
            bits[i] = 1 << 7;
    }

    GridTileMap* map;
    CeilingComputer* computer;
    std::vector<std::uint8_t> bits;
};

CeilingFixture& Fixture()
{
    static CeilingFixture fixture;
    return fixture;
}

void BM_IsHiddenView(benchmark::State& state)
{
    CeilingComputer& computer = *Fixture().computer;
    for (auto _ : state)
    {
        std::uint32_t hidden = 0;
        for (std::int32_t z = 0; z < 8; ++z)
            for (std::int32_t y = 32; y < 32 + kView; ++y)
                for (std::int32_t x = 32; x < 32 + kView; ++x)
                    hidden += computer.IsHidden(x, y, z);
        benchmark::DoNotOptimize(hidden);
    }
    state.SetItemsProcessed(state.iterations() * kView * kView * 8);
}

// Scalar, as the questions are.
__attribute__((optimize("no-tree-vectorize"))) std::uint32_t CountBits(const std::vector<std::uint8_t>& bits,
                                                                       std::uint8_t slot)
{
    std::uint32_t hidden = 0;
    for (std::int32_t z = 0; z < 8; ++z)
        for (std::size_t i = 0; i < bits.size(); ++i)
            hidden += bits[i] >> slot & 1;
    return hidden;
}

void BM_BareBitTest(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bits = Fixture().bits;
    for (auto _ : state)
        benchmark::DoNotOptimize(CountBits(bits, 7));
    state.SetItemsProcessed(state.iterations() * kView * kView * 8);
}

void BM_FloodFillBuilding(benchmark::State& state)
{
    CeilingFixture& fixture = Fixture();
    for (auto _ : state)
    {
        // A change anywhere in the area makes the next question clear the cache and fill again.
        fixture.map->RaiseTileChanged({64, 64, 65, 65});
        benchmark::DoNotOptimize(fixture.computer->IsHidden(64, 64, 3));
    }
}

BENCHMARK(BM_IsHiddenView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFillBuilding)->Unit(benchmark::kMicrosecond);

} // namespace
