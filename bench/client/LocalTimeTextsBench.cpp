// The main menu's feast name of the local date, as it is asked on every frame, beside the one
// localtime_r that any local date costs.

#include "client/LocalTimeTexts.h"

#include <benchmark/benchmark.h>
#include <ctime>

namespace Corvanth
{
namespace
{

void BM_LocalTimeR(benchmark::State& state)
{
    for (auto _ : state)
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        benchmark::DoNotOptimize(local);
    }
}
BENCHMARK(BM_LocalTimeR);

void BM_FeastDayName(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FeastDayName());
}
BENCHMARK(BM_FeastDayName);

} // namespace
} // namespace Corvanth
