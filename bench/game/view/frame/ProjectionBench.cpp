// A million WorldToScreen and TileToCell calls per renderer beside the same formulas inlined in
// a bare loop (with the same device-pixel snapping), in the same run. Goal: at most 2x.

#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/frame/GameControl2DIsometric.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"
#include "support/TempDir.h"
#include "support/gl/TestBlitManager.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>

namespace Corvanth
{
namespace
{

constexpr int kCalls = 1000000;

struct Views
{
    Views()
    {
        folder.WriteFile("Gui/Renderers/Sample.xml",
                         "<?xml version=\"1.0\" encoding=\"utf-8\" ?><Object><Integers>"
                         "<Integer Key=\"Tile Width\" Value=\"64\" /><Integer Key=\"Tile Height\" Value=\"32\" />"
                         "<Integer Key=\"Z Offset\" Value=\"16\" /></Integers></Object>");
        auto files = MakeRef<VirtualFileSystem>();
        files->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        storage = GC::New<ObjectStorage>(files);
        // The GUI manager needs a blit manager: the window's when an earlier benchmark of the
        // program opened one, otherwise one of its own (the projections never draw).
        if (BlitManager::Current() == nullptr)
            Testing::TestBlitManager::Create(MemoryImageBuffer::Create(4, 4, 32), PixelFormat::FromName("gl-rgba8"));
        gui = GC::New<GuiManager>(RectI{0, 1024, 0, 768}, 1.0f);
        desktop = GC::New<Desktop>(gui);
        gui->AttachDesktop(desktop);
        StorageObject* entry = storage->Get("Gui/Renderers/Sample.xml");
        iso = GC::New<GameControl2DIsometric>(desktop, nullptr, entry);
        top = GC::New<GameControl2DTopDown>(desktop, nullptr, entry);
    }

    Testing::TempDir folder;
    ObjectStorage* storage;
    GuiManager* gui;
    Desktop* desktop;
    GameControl2D* iso;
    GameControl2D* top;
};

Views& TheViews()
{
    static Views views;
    return views;
}

// The view's snapping: to device pixels of the scale, half away from zero, products in double.
inline float Snap(float value, float scale, float inverse)
{
    const float device = static_cast<float>(static_cast<double>(value) * scale);
    const float whole = device > 0.0f ? std::floor(static_cast<float>(static_cast<double>(device) + 0.5))
                                      : std::ceil(static_cast<float>(static_cast<double>(device) - 0.5));
    return static_cast<float>(static_cast<double>(whole) * inverse);
}

void Run(benchmark::State& state, GameControl2D* view)
{
    for (auto _ : state)
    {
        float sum = 0.0f;
        std::int32_t cells = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            const int x = i & 511;
            const int y = (i >> 9) & 511;
            const PointF p = view->WorldToScreen(static_cast<float>(x) + 0.25f, static_cast<float>(y), 0.0f);
            const DrawCell cell = view->TileToCell(x, y);
            sum += p.x + p.y;
            cells += cell.row + cell.column;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(cells);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_IsometricProjection(benchmark::State& state)
{
    Run(state, TheViews().iso);
}

void BM_TopDownProjection(benchmark::State& state)
{
    Run(state, TheViews().top);
}

// The formulas of a renderer inlined: project(fx, fy, metrics) gives the unsnapped screen point,
// cell(x, y) the row plus the column. The metrics are read through volatile, as from the entry.
template <typename Project, typename Cell>
void RunBare(benchmark::State& state, int width, int height, Project project, Cell cell)
{
    volatile float scales[2] = {1.0f, 1.0f};
    volatile int metrics[3] = {width, height, 16};
    for (auto _ : state)
    {
        const double factors[3] = {static_cast<float>(metrics[0]), static_cast<float>(metrics[1]),
                                   static_cast<float>(metrics[2])};
        const float scale = scales[0];
        const float inverse = scales[1];
        float sum = 0.0f;
        std::int32_t cells = 0;
        for (int i = 0; i < kCalls; ++i)
        {
            const int x = i & 511;
            const int y = (i >> 9) & 511;
            const PointF p = project(static_cast<float>(x) + 0.25f, static_cast<float>(y), factors);
            sum += Snap(p.x, scale, inverse) + Snap(p.y, scale, inverse);
            cells += cell(x, y);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(cells);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_BareIsometricFormulas(benchmark::State& state)
{
    RunBare(
        state, 64 / 2, 32 / 2,
        [](float fx, float fy, const double (&f)[3])
        {
            return PointF{static_cast<float>((static_cast<double>(fx) - fy) * f[0]),
                          static_cast<float>((static_cast<double>(fx) + fy) * f[1] - f[2] * 0.0f)};
        },
        [](int x, int y)
        {
            const int row = x + y;
            return row + (x - y - (row & 1)) / 2;
        });
}

void BM_BareTopDownFormulas(benchmark::State& state)
{
    RunBare(
        state, 64, 32,
        [](float fx, float fy, const double (&f)[3])
        { return PointF{static_cast<float>(f[0] * fx), static_cast<float>(f[1] * fy - f[2] * 0.0f)}; },
        [](int x, int y) { return y + x; });
}

BENCHMARK(BM_IsometricProjection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareIsometricFormulas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopDownProjection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTopDownFormulas)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
