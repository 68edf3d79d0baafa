// Nothing collects during the run, so the sources need no roots.
// One draw of the legacy particles' rising vector beside a bare draw of the rand48 engine under
// it: the vector's scaling and its virtual call should cost at most as much again as the draw.

#include "core/GC.h"
#include "world/particles/VectorSource.h"

#include <benchmark/benchmark.h>
#include <boost/random/linear_congruential.hpp>

namespace
{

using namespace Corvanth;

void BM_ScaledRandomVectorSample(benchmark::State& state)
{
    ScaledRandomVector* rise = GC::New<ScaledRandomVector>(0.0f, 0.0f, 0.0416666679f);
    VectorSource* source = rise;
    benchmark::DoNotOptimize(source);
    for (auto _ : state)
    {
        Vector3f drawn = source->Get();
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_ScaledRandomVectorSample);

void BM_BareRand48Draw(benchmark::State& state)
{
    boost::random::rand48 generator;
    for (auto _ : state)
    {
        auto drawn = generator();
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_BareRand48Draw);

} // namespace
