// The main of the benchmarks that run the whole client: the run they share is stopped before
// the program exits. Left running, its thread went on using static objects (the art database,
// the clocks) while the exit destroyed them. SIGTERM, SIGINT or SIGHUP end the client's run as
// they end the client; the benchmark then waiting on it fails, and the program ends with 0.

#include "ClientBenchSupport.h"
#include "core/system/QuitSignals.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try
    {
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (const std::exception& error)
    {
        if (Corvanth::QuitSignals::Received() == 0)
            throw;
        std::fprintf(stderr, "Stopped by signal %d: %s\n", Corvanth::QuitSignals::Received(), error.what());
    }
    benchmark::Shutdown();
    Corvanth::BenchHarnessSlot().reset();
    return 0;
}
