#pragma once
// What the client's window benchmarks share: the CPU time of the calling thread, so that the
// client's own work is measured apart from the other threads of the run; the one run of the
// client that a benchmark program keeps for all its benchmarks; and the loop that measures work
// on the client's thread.

#include "support/client/ClientHarness.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>

namespace Corvanth
{

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The calling thread's CPU seconds that the work takes.
template <typename Work>
double TimeOnThread(Work&& work)
{
    const double start = ThreadSeconds();
    work();
    return ThreadSeconds() - start;
}

// The harness's whole road into the sample world; throws when the client does not get there.
inline void EnterWorldOrThrow(Testing::ClientHarness& harness)
{
    if (!harness.EnterWorld())
        throw std::runtime_error("The client did not enter the world.");
}

// The program's one run of the client, once made: ClientBenchMain stops it before the program
// exits, so that the client's thread is not still running while static objects are destroyed.
inline std::unique_ptr<Testing::ClientHarness>& BenchHarnessSlot()
{
    static std::unique_ptr<Testing::ClientHarness> harness;
    return harness;
}

// The program's one run of the client, made on the first call and kept for every benchmark
// after it, so that the start-up is paid once; `prepare` takes the new harness where the
// benchmarks want it (into the world by default). Only the first call's `prepare` runs.
inline Testing::ClientHarness& BenchHarness(
    const std::function<void(Testing::ClientHarness&)>& prepare = EnterWorldOrThrow)
{
    std::unique_ptr<Testing::ClientHarness>& harness = BenchHarnessSlot();
    if (harness == nullptr)
    {
        auto made = std::make_unique<Testing::ClientHarness>();
        prepare(*made);
        harness = std::move(made);
    }
    return *harness;
}

// Runs `round` once on the client's thread per iteration; the round returns the client-thread
// seconds of the part it measures, and those over `repeats` (how often the round repeats the
// measured work) are the iteration time.
template <typename Round>
void MeasureRounds(benchmark::State& state, Testing::ClientHarness& harness, int repeats, Round round)
{
    for (auto _ : state)
        state.SetIterationTime(harness.Call(round) / repeats);
}

} // namespace Corvanth
