// PC1 token encoding and decoding of a 1024 x 1024 picture (half transparent, 40 % opaque, 10 %
// translucent, in runs as art has them) in pixels per second, beside a memcpy of the same 4 MiB
// in the same run. The sized runs give typical art sizes against the 0.02 s decode and 0.1 s
// encode report thresholds.

#include "media/image/PC1CompressRunner.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

using Corvanth::PC1::CompressRunner;

namespace
{

// Rows of runs 1 to 48 pixels long; each run's kind is drawn so that half the pixels are
// transparent, 40 % opaque and 10 % translucent.
std::vector<std::uint32_t> MakeArt(std::uint32_t side)
{
    std::mt19937 random(5);
    std::vector<std::uint32_t> pixels(std::size_t(side) * side);
    for (std::uint32_t y = 0; y < side; ++y)
    {
        std::uint32_t x = 0;
        while (x < side)
        {
            const std::uint32_t length = std::min<std::uint32_t>(1 + random() % 48, side - x);
            const std::uint32_t kind = random() % 10;
            for (std::uint32_t i = 0; i < length; ++i, ++x)
            {
                const std::uint32_t color = random() & 0xFFFFFF;
                const std::uint32_t alpha = kind < 5 ? 0 : kind < 9 ? 255 : 1 + random() % 254;
                pixels[std::size_t(y) * side + x] = alpha == 0 ? 0 : color | (alpha << 24);
            }
        }
    }
    return pixels;
}

std::vector<std::uint8_t> Encode(const std::vector<std::uint32_t>& pixels, std::uint32_t side)
{
    std::vector<std::uint16_t> tokens;
    CompressRunner::Compress(side, side, reinterpret_cast<const std::uint8_t*>(pixels.data()), side * 4,
                             tokens);
    std::vector<std::uint8_t> bytes(tokens.size() * 2);
    std::memcpy(bytes.data(), tokens.data(), bytes.size());
    return bytes;
}

void SetPixelRate(benchmark::State& state, std::uint32_t side)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * side * side);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * side * side * 4);
}

void BM_PC1Compress(benchmark::State& state)
{
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint32_t> pixels = MakeArt(side);
    std::vector<std::uint16_t> tokens;
    for (auto _ : state)
    {
        tokens.clear();
        CompressRunner::Compress(side, side, reinterpret_cast<const std::uint8_t*>(pixels.data()), side * 4,
                                 tokens);
        benchmark::DoNotOptimize(tokens.data());
    }
    SetPixelRate(state, side);
}

void BM_PC1Decompress(benchmark::State& state)
{
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint8_t> tokens = Encode(MakeArt(side), side);
    std::vector<std::uint32_t> pixels(std::size_t(side) * side);
    const auto edge = static_cast<std::int32_t>(side);
    for (auto _ : state)
    {
        CompressRunner::Decompress(tokens, reinterpret_cast<std::uint8_t*>(pixels.data()), side * 4, nullptr,
                                   0, 0, 0, edge, 0, edge);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, side);
}

void BM_PC1Memcpy(benchmark::State& state)
{
    const auto side = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint32_t> source = MakeArt(side);
    std::vector<std::uint32_t> target(source.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size() * 4);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state, side);
}

} // namespace

BENCHMARK(BM_PC1Compress)->Arg(1024)->Arg(64)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PC1Decompress)->Arg(1024)->Arg(64)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PC1Memcpy)->Arg(1024)->Unit(benchmark::kMicrosecond);
