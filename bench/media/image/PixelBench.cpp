// Per-pixel work over a 2048 x 2048 image against memcpy of the same bytes: premultiply in
// place, conversion between "rgba32" and "rgb16-565" into an existing image, and the linear-light
// downsampler at shift 1 and 2. Throughput counts the bytes of the 32-bit image.

#include "platform/image/BufferImage.h"
#include "media/image/HighResDownsampler.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

using namespace Corvanth;

namespace
{

// Kept a power of two, so the shifts in BM_Downsample halve it without a remainder.
constexpr std::uint32_t kSide = 2048;
// 2048 * 2048 * 4 = 16,777,216 bytes. The type is 64 bits wide because the value is multiplied by
// the iteration count; 128 iterations would already overflow a signed 32-bit integer.
constexpr std::int64_t kBytes = std::int64_t(kSide) * kSide * 4;

std::vector<std::uint32_t> RandomColors()
{
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(kSide) * kSide);
    // The fixed seed gives every call the same colours, so separate runs work on equal data.
    std::mt19937 random(3);
    for (auto& color : colors)
        color = random();
    return colors;
}

RefPtr<BufferImage> MakeImage(const char* format, const std::vector<std::uint32_t>& colors)
{
    RefPtr<BufferImage> image = FormattedImage::Create(kSide, kSide, PixelFormat::FromName(format));
    // One lock covers all the row writes below.
    ImageLock lock(*image, "bench", LockMode::WriteOnly);
    for (std::uint32_t y = 0; y < kSide; ++y)
        image->WritePixels(0, y, colors.data() + static_cast<std::size_t>(y) * kSide, kSide);
    return image;
}

void BM_Memcpy(benchmark::State& state)
{
    // Filling both vectors touches their pages before the timed loop, so the first copy does not
    // pay for page faults.
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 0);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // The compiler must assume that the copied bytes are read here; otherwise it could drop
        // repeated copies as dead stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Premultiply(benchmark::State& state)
{
    RefPtr<BufferImage> image = MakeImage("rgba32", RandomColors());
    for (auto _ : state)
    {
        // Premultiplying already premultiplied colours is the same work.
        image->Premultiply();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Convert(benchmark::State& state, const char* from, const char* to)
{
    const std::vector<std::uint32_t> colors = RandomColors();
    RefPtr<BufferImage> source = MakeImage(from, colors);
    // Made before the loop, so that only the conversion is timed and not the creation of the
    // target.
    RefPtr<BufferImage> target = MakeImage(to, colors);
    for (auto _ : state)
    {
        source->CopyTo(target.Get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_Downsample(benchmark::State& state)
{
    const auto shift = static_cast<std::uint32_t>(state.range(0));
    const std::vector<std::uint32_t> colors = RandomColors();
    HighResDownsampler downsampler(kSide, kSide, shift);
    // The source block is filled once, outside the timing. The single copy relies on rows packed
    // without padding, 2048 * 4 = 8192 bytes each.
    std::memcpy(downsampler.GetSourceBlock(), colors.data(), kBytes);
    // Shift 1 gives 1024 x 1024 pixels with rows of 4096 bytes, shift 2 gives 512 x 512 with rows
    // of 2048 bytes. The row size passed to Downsample must match this buffer.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kSide >> shift) * (kSide >> shift));
    for (auto _ : state)
    {
        downsampler.Downsample(nullptr, reinterpret_cast<std::uint8_t*>(out.data()), (kSide >> shift) * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

} // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Premultiply);
BENCHMARK_CAPTURE(BM_Convert, Rgba32To565, "rgba32", "rgb16-565");
BENCHMARK_CAPTURE(BM_Convert, Rgb565ToRgba32, "rgb16-565", "rgba32");
BENCHMARK(BM_Downsample)->Arg(1)->Arg(2)->ArgName("shift");
