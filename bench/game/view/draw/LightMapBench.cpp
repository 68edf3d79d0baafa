// The light map's per-frame work on the CPU with 0, 50 and 500 lights of radius 3 spread over a
// 1024 x 768 view: the ambient fill, every light, and the cells written as texture bytes. Beside
// it, in the same run, a bare fill of the 64 x 64 cells plus the same falloff arithmetic for
// every cell and light in a plain loop, and the light map without the bytes to compare with it.
// Goal: at most 1.3x; the counter gives ns per cell-light (per cell without lights).

#include "core/GC.h"
#include "game/view/draw/LightMap.h"
#include "world/particles/FreeStandingLight.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr float kWidth = 1024.0f;
constexpr float kHeight = 768.0f;
constexpr std::int32_t kCells = LightMap::kColumns * LightMap::kRows;

struct PlacedLight
{
    LightEntry light;
    PointF position;
};

std::vector<PlacedLight> SpreadLights(std::int64_t count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0.0f, kWidth);
    std::uniform_real_distribution<float> y(0.0f, kHeight);
    std::uniform_real_distribution<float> component(0.2f, 1.0f);
    std::vector<PlacedLight> lights(static_cast<std::size_t>(count));
    for (PlacedLight& placed : lights)
    {
        placed.light.color = {component(random), component(random), component(random), 1.0f};
        placed.light.radius = 3.0f;
        placed.position = {x(random), y(random)};
    }
    return lights;
}

void SetCounters(benchmark::State& state, std::int64_t lights)
{
    // Per cell and light; with no lights, per cell.
    const double units = static_cast<double>(kCells) * static_cast<double>(std::max<std::int64_t>(lights, 1));
    state.counters["ns_per_cell_light"] =
        benchmark::Counter(units * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Fill and lights, then the cells written as bytes when withBytes.
void RunLightMap(benchmark::State& state, bool withBytes)
{
    const std::vector<PlacedLight> lights = SpreadLights(state.range(0));
    LightMap* map = GC::New<LightMap>(false);
    map->SetAmbientLight(0.3f);
    map->TakePendingAmbient();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kCells) * 4);
    for (auto _ : state)
    {
        map->Begin(RectF{0.0f, kWidth, 0.0f, kHeight});
        for (const PlacedLight& placed : lights)
            map->AddLight(placed.light, placed.position, 1.0f);
        if (withBytes)
            map->WritePixels(pixels.data(), LightMap::kColumns * 4);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, state.range(0));
}

void BM_BuildLightMap(benchmark::State& state)
{
    RunLightMap(state, true);
}

// Without the bytes: what the bare loop below does.
void BM_LightMapCells(benchmark::State& state)
{
    RunLightMap(state, false);
}

// The same fill and falloff for every cell, with nothing skipped and no bytes written.
void BM_BareFillAndFalloff(benchmark::State& state)
{
    const std::vector<PlacedLight> lights = SpreadLights(state.range(0));
    std::vector<float> cells(static_cast<std::size_t>(kCells) * 4);
    const float pixelsX = kWidth / 63.0f;
    const float pixelsY = kHeight / 63.0f;
    for (auto _ : state)
    {
        for (std::size_t index = 0; index < cells.size(); index += 4)
        {
            cells[index] = cells[index + 1] = cells[index + 2] = 0.3f;
            cells[index + 3] = 1.0f;
        }
        for (const PlacedLight& placed : lights)
        {
            const float radiusSquared = placed.light.radius * placed.light.radius;
            for (std::int32_t row = 0; row < LightMap::kRows; ++row)
            {
                const float dy = (static_cast<float>(row) * pixelsY - placed.position.y) * 0.044194173f;
                for (std::int32_t column = 0; column < LightMap::kColumns; ++column)
                {
                    const float dx = (static_cast<float>(column) * pixelsX - placed.position.x) * 0.022097087f;
                    const float falloff = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / radiusSquared);
                    const float weight = falloff * falloff;
                    float* cell = &cells[static_cast<std::size_t>(row * LightMap::kColumns + column) * 4];
                    cell[0] += weight * placed.light.color.red;
                    cell[1] += weight * placed.light.color.green;
                    cell[2] += weight * placed.light.color.blue;
                }
            }
        }
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, state.range(0));
}

BENCHMARK(BM_BuildLightMap)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_LightMapCells)->Arg(0)->Arg(50)->Arg(500);
BENCHMARK(BM_BareFillAndFalloff)->Arg(0)->Arg(50)->Arg(500);

} // namespace
} // namespace Corvanth
