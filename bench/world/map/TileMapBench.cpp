// Cell information of every tile and level of a loaded 512 x 512 map with a warm cache, beside a
// bare read of a uint32_t array of the cache's size in the same order; and one invalidated 16 x 16
// rectangle asked again, beside a cold fill of the whole cache.
#include "../support/LoadedMapFixture.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;
using namespace Corvanth::Bench;

std::uint32_t AskRectangle(TileMap& map, std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom)
{
    std::uint32_t sum = 0;
    for (std::int32_t y = top; y < bottom; ++y)
        for (std::int32_t x = left; x < right; ++x)
            for (std::int32_t z = 0; z < TileMap::kCachedLevels; ++z)
                sum += map.GetCellInfo({x, y, z}).flags;
    return sum;
}

void BM_GetCellInfoWarm(benchmark::State& state)
{
    TileMap& map = *Fixture().map;
    AskRectangle(map, 0, 0, kSide, kSide);
    for (auto _ : state)
        benchmark::DoNotOptimize(AskRectangle(map, 0, 0, kSide, kSide));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}

// Scalar, as the queries are: a vectorised sum would measure the vector unit, not a read.
__attribute__((optimize("no-tree-vectorize"))) std::uint32_t SumBare(const std::vector<std::uint32_t>& values)
{
    std::uint32_t sum = 0;
    for (std::uint32_t value : values)
        sum += value & 0xFF;
    return sum;
}

void BM_BareArrayRead(benchmark::State& state)
{
    const std::vector<std::uint32_t>& values = Fixture().bare;
    for (auto _ : state)
        benchmark::DoNotOptimize(SumBare(values));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}

void BM_InvalidateRectangleAndAskAgain(benchmark::State& state)
{
    TileMap& map = *Fixture().map;
    AskRectangle(map, 0, 0, kSide, kSide);
    std::int32_t sector = 0;
    for (auto _ : state)
    {
        const std::int32_t left = (sector % 32) * 16;
        const std::int32_t top = (sector / 32 % 32) * 16;
        map.RaiseTileChanged({left, top, left + 16, top + 16});
        benchmark::DoNotOptimize(AskRectangle(map, left, top, left + 16, top + 16));
        ++sector;
    }
}

void BM_ColdFill(benchmark::State& state)
{
    TileMap& map = *Fixture().map;
    for (auto _ : state)
    {
        map.AllocateCellInfo();
        benchmark::DoNotOptimize(AskRectangle(map, 0, 0, kSide, kSide));
    }
}

BENCHMARK(BM_GetCellInfoWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareArrayRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvalidateRectangleAndAskAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColdFill)->Unit(benchmark::kMillisecond);

} // namespace
