// The main of the benchmarks that run the whole client: the run they share is stopped before
// the program exits. Left running, its thread went on using static objects (the art database,
// the clocks) while the exit destroyed them.

#include "ClientBenchSupport.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Corvanth::BenchHarnessSlot().reset();
    return 0;
}
