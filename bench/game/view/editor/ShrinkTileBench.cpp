// The map preview's read-back step on the CPU: a 512 x 512 RGBA tile averaged 4 x 4 into a
// 128 x 128 block of a larger output, beside a memcpy of the same 1 MiB in the same run.
// Goal: at most 2x.

#include "game/view/editor/MapPreviewTask.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kTile = 512;
constexpr std::ptrdiff_t kPitch = kTile * 4;
constexpr std::ptrdiff_t kOutputPitch = 1024 * 4;

std::vector<std::uint8_t> RandomTile()
{
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(kPitch) * kTile);
    std::mt19937 random(3);
    for (std::uint8_t& byte : tile)
        byte = static_cast<std::uint8_t>(random());
    return tile;
}

void BM_ShrinkTile(benchmark::State& state)
{
    const std::vector<std::uint8_t> tile = RandomTile();
    std::vector<std::uint8_t> output(static_cast<std::size_t>(kOutputPitch) * 256);
    for (auto _ : state)
    {
        ShrinkTile(tile.data(), kPitch, kTile, kTile, output.data() + 64 * kOutputPitch + 256 * 4,
                   kOutputPitch, 128, 128);
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tile.size()));
}
BENCHMARK(BM_ShrinkTile)->Unit(benchmark::kMicrosecond);

void BM_BareMemcpyOfTheTile(benchmark::State& state)
{
    const std::vector<std::uint8_t> tile = RandomTile();
    std::vector<std::uint8_t> copy(tile.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), tile.data(), tile.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tile.size()));
}
BENCHMARK(BM_BareMemcpyOfTheTile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
