// The ceiling computer's grid operations: filling a 512 x 512 byte grid beside a memset of its
// block (at most 1.2 times as long), and a resize to the window the grid already has (at most
// 10 ns: four comparisons, no allocation).

#include "world/GameContracts.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>

namespace
{

using namespace Corvanth;

constexpr std::int32_t kSide = 512;

void BM_Array2DFill(benchmark::State& state)
{
    Array2D<std::uint8_t> grid;
    grid.Resize(0, 0, kSide, kSide);
    std::uint8_t value = 0;
    for (auto _ : state)
    {
        grid.Fill(value++);
        benchmark::DoNotOptimize(grid.CellAt(0, 0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Array2DFill);

void BM_MemsetOfTheSameBlock(benchmark::State& state)
{
    Array2D<std::uint8_t> grid;
    grid.Resize(0, 0, kSide, kSide);
    std::uint8_t value = 0;
    for (auto _ : state)
    {
        std::memset(grid.CellAt(0, 0), value++, grid.GetCellCount());
        benchmark::DoNotOptimize(grid.CellAt(0, 0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_MemsetOfTheSameBlock);

void BM_Array2DUnchangedResize(benchmark::State& state)
{
    Array2D<std::uint8_t> grid;
    grid.Resize(-3, 7, kSide - 3, kSide + 7);
    std::int32_t left = -3;
    std::int32_t top = 7;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(top);
        grid.Resize(left, top, left + kSide, top + kSide);
        benchmark::DoNotOptimize(grid.GetWidth());
    }
}
BENCHMARK(BM_Array2DUnchangedResize);

} // namespace
