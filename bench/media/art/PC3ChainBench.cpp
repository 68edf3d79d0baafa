// Decoding a synthetic PC3 chain of 64 frames of 64 x 64 output pixels each: at full resolution
// (stored at zoom 1, shift 0) and stored four times larger and halved twice (zoom 4, shift 2);
// the larger chain is also decoded whole at an art scale of 4 (shift 0), which is what halving
// twice is weighed against.
// Each iteration loads a fresh chain whole (member copy, packing, decoding into the surface and
// the hit mask). Beside it, in the same run: memcpy of the output bytes and a bare run-length
// expansion of the same shift-0 commands without any checks. Rates are output pixels per second.

#include "core/GC.h"
#include "data/stream/MemoryBuffer.h"
#include "data/stream/MemoryStream.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/PC3Archive.h"
#include "media/art/PC3ImageChain.h"
#include "media/image/programs/InputFileSystem.h"
#include "support/art/PC3Writer.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <vector>

using namespace Corvanth;
using namespace Corvanth::Testing;

namespace
{

constexpr std::uint32_t kFrames = 64;
constexpr std::uint32_t kSide = 64;
constexpr std::uint64_t kOutputPixels = std::uint64_t{kFrames} * kSide * kSide;

// The archive's container bytes, served under every name.
RefPtr<InputFileSystem> ContainerFileSystem(const std::string& bytes)
{
    return MakeRef<InputFileSystem>(
        MakeRef<MemoryBuffer>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

// Sprite-like rows: a transparent margin, an opaque body with a translucent edge, a margin.
std::vector<std::uint32_t> FramePixels(std::uint32_t frame, std::uint32_t zoom)
{
    std::mt19937 random(frame + 1);
    const std::uint32_t side = kSide * zoom;
    std::vector<std::uint32_t> pixels(std::size_t{side} * side, 0);
    for (std::uint32_t y = 0; y < kSide; ++y)
    {
        const std::uint32_t start = 4 + random() % 12;
        const std::uint32_t end = kSide - 4 - random() % 12;
        for (std::uint32_t x = start; x < end; ++x)
        {
            const bool edge = x < start + 2 || x + 3 > end;
            const std::uint32_t color =
                (random() & 0xFFFFFF) | (edge ? (64u + random() % 128) << 24 : 0xFF000000u);
            for (std::uint32_t dy = 0; dy < zoom; ++dy)
                for (std::uint32_t dx = 0; dx < zoom; ++dx)
                    pixels[std::size_t{y * zoom + dy} * side + x * zoom + dx] = color;
        }
    }
    return pixels;
}

struct Chain
{
    Chain(std::uint8_t zoom, float artScale)
    {
        PC3Index index;
        index.version = 5;
        index.zoom = zoom;
        index.frameWidth = kSide;
        index.frameHeight = kSide;
        index.chains = {{"Walk", kFrames}};
        std::string member;
        for (std::uint32_t frame = 0; frame < kFrames; ++frame)
        {
            sections.push_back(EncodeFrame(0, 0, kSide, kSide, zoom, FramePixels(frame, zoom)));
            member += WriteFrame(sections.back());
        }
        auto files = MakeRef<VirtualFileSystem>();
        files->Mount(ContainerFileSystem(
            BuildContainer({{"index.pc3i", WriteIndex(index)}, {"Walk.d0.pc3", member}})));
        manager = GC::New<ArtArchiveManager>(files, artScale);
        archive = static_cast<PC3Archive*>(manager->OpenArchive("Art/bench.pc3"));
    }

    std::vector<PC3FrameSections> sections;
    ArtArchiveManager* manager;
    PC3Archive* archive;
};

enum ChainCase
{
    kFull = 0,
    kHalvedTwice = 2,
    kLargeWhole = 4
};

Chain& ChainAt(std::int64_t which)
{
    static Chain full(1, 1.0f);
    static Chain halved(4, 1.0f);
    static Chain large(4, 4.0f);
    return which == kFull ? full : which == kHalvedTwice ? halved : large;
}

// Frees the chains loaded so far; both archives stay.
void CollectChains()
{
    GC::RequestPause(false);
    for (const Chain* chain : {&ChainAt(kFull), &ChainAt(kHalvedTwice), &ChainAt(kLargeWhole)})
    {
        GC::AddRoot(chain->manager);
        GC::AddRoot(chain->archive);
    }
    GC::Collect();
}

void BM_DecodeChain(benchmark::State& state)
{
    Chain& chain = ChainAt(state.range(0));
    if (chain.archive->GetShift() != (state.range(0) == kHalvedTwice ? 2u : 0u))
        state.SkipWithError("unexpected shift");
    std::uint32_t loads = 0;
    for (auto _ : state)
    {
        auto* loaded = static_cast<PC3ImageChain*>(chain.archive->LoadImageChain("Walk", 0, 0));
        loaded->LoadFrames();
        benchmark::DoNotOptimize(loaded->GetSurface());
        if (++loads % 16 == 0)
        {
            state.PauseTiming();
            CollectChains();
            state.ResumeTiming();
        }
    }
    const std::uint64_t pixels = state.range(0) == kLargeWhole ? kOutputPixels * 16 : kOutputPixels;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}
BENCHMARK(BM_DecodeChain)->Arg(kFull)->Arg(kHalvedTwice)->Arg(kLargeWhole)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOutput(benchmark::State& state)
{
    std::vector<std::uint32_t> source(kOutputPixels, 0x12345678u), target(kOutputPixels);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), kOutputPixels * 4);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kOutputPixels));
}
BENCHMARK(BM_MemcpyOutput)->Unit(benchmark::kMicrosecond);

// The shift-0 commands expanded into a cleared frame-sized buffer, trusting every length.
void BM_BareRunLengthLoop(benchmark::State& state)
{
    const std::vector<PC3FrameSections>& frames = ChainAt(kFull).sections;
    std::vector<std::uint32_t> output(std::size_t{kSide} * kSide);
    for (auto _ : state)
    {
        for (const PC3FrameSections& frame : frames)
        {
            std::memset(output.data(), 0, output.size() * 4);
            const auto* commands = reinterpret_cast<const std::uint8_t*>(frame.commands.data());
            const auto* infos = reinterpret_cast<const std::uint8_t*>(frame.infos.data());
            const auto* colors = reinterpret_cast<const std::uint8_t*>(frame.colors.data());
            const auto* alphas = reinterpret_cast<const std::uint8_t*>(frame.alphas.data());
            std::uint32_t* row = output.data();
            std::size_t x = 0, rows = 0;
            for (std::size_t i = 0; rows < kSide; ++i)
            {
                const unsigned code = (commands[i >> 2] >> ((i & 3) * 2)) & 3u;
                if (code == 3)
                {
                    row += kSide;
                    if (++rows < kSide)
                        x = *infos++;
                    continue;
                }
                const std::uint32_t n = std::uint32_t{*infos++} + 1;
                if (code == 0)
                {
                    x += n;
                    continue;
                }
                for (std::uint32_t k = 0; k < n; ++k, colors += 3)
                    row[x + k] = colors[0] | (std::uint32_t{colors[1]} << 8) |
                                 (std::uint32_t{colors[2]} << 16) |
                                 ((code == 1 ? std::uint32_t{*alphas++} : 255u) << 24);
                x += n;
            }
            benchmark::DoNotOptimize(output.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kOutputPixels));
}
BENCHMARK(BM_BareRunLengthLoop)->Unit(benchmark::kMicrosecond);

} // namespace
