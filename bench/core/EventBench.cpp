// Raising an event with 1, 8 and 64 handlers beside a loop of virtual calls, the heap
// allocations per raise, and the cost of a subscription against the list length.

#include "CountingAllocator.h"
#include "core/Event.h"
#include "core/GC.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>
#include <vector>

namespace Corvanth
{

class BenchSource : public virtual GCObject
{
public:
    void Trace() override { GC::TraceMember(Raised); }
    Event<BenchSource, EventArgs> Raised;
};

// Outside the file's own namespace, so that the compiler cannot know every class that derives
// from it: with a closed hierarchy it turns the baseline's calls into inlined increments.
class BenchReceiver
{
public:
    virtual ~BenchReceiver() = default;
    virtual void OnRaised(BenchSource* sender, EventArgs& args) = 0;
};

namespace
{

using Source = BenchSource;
using Receiver = BenchReceiver;

// Handlers are plain members, as subscription sites write them; the baseline pays one virtual
// call per receiver for the same body.
class Listener : public virtual GCObject
{
public:
    void OnRaised(Source*, EventArgs&) { benchmark::DoNotOptimize(++count); }
    std::uint64_t count = 0;
};

class VirtualListener : public virtual GCObject, public Receiver
{
public:
    void OnRaised(Source*, EventArgs&) override { benchmark::DoNotOptimize(++count); }
    std::uint64_t count = 0;
};

std::uint64_t AllocationsOf(std::uint64_t before)
{
    return Corvanth::Bench::AllocationCount() - before;
}

void BM_EventRaise(benchmark::State& state)
{
    Source* source = GC::New<Source>();
    std::vector<Listener*> listeners;
    for (int index = 0; index < state.range(0); ++index)
    {
        listeners.push_back(GC::New<Listener>());
        source->Raised.Subscribe<&Listener::OnRaised>(listeners.back());
    }
    EventArgs args;
    std::size_t objects = GC::GetObjectCount();
    std::uint64_t before = Corvanth::Bench::AllocationCount();
    for (auto _ : state)
        source->Raised.Raise(source, args);
    state.counters["allocs_per_raise"] =
        static_cast<double>(AllocationsOf(before) + (GC::GetObjectCount() - objects)) /
        static_cast<double>(state.iterations());
    GC::Collect();
}

// Without this the compiler guesses the one overrider it sees, compares the table entry with it
// and inlines the body: the loop would then make no call at all.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-devirtualize-speculatively")))
#endif
void BM_VirtualCallLoop(benchmark::State& state)
{
    Source* source = GC::New<Source>();
    std::vector<Receiver*> receivers;
    for (int index = 0; index < state.range(0); ++index)
        receivers.push_back(GC::New<VirtualListener>());
    EventArgs args;
    for (auto _ : state)
    {
        for (Receiver* receiver : receivers)
            receiver->OnRaised(source, args);
        benchmark::ClobberMemory();
    }
    GC::Collect();
}

void BM_SubscribeAgainstListLength(benchmark::State& state)
{
    Source* source = GC::New<Source>();
    std::vector<Listener*> listeners;
    for (int index = 0; index < state.range(0); ++index)
    {
        listeners.push_back(GC::New<Listener>());
        source->Raised.Subscribe<&Listener::OnRaised>(listeners.back());
    }
    Listener* extra = GC::New<Listener>();
    std::uint64_t rounds = 0;
    for (auto _ : state)
    {
        source->Raised.Subscribe<&Listener::OnRaised>(extra);
        state.PauseTiming();
        source->Raised.Unsubscribe<&Listener::OnRaised>(extra);
        if (++rounds % 4096 == 0)
        {
            // Replaced lists are garbage; the roots keep the source, its listeners and the extra one.
            GC::AddRoot(source);
            for (Listener* listener : listeners)
                GC::AddRoot(listener);
            GC::AddRoot(extra);
            GC::Collect();
        }
        state.ResumeTiming();
    }
    GC::Collect();
}

BENCHMARK(BM_EventRaise)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_VirtualCallLoop)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_SubscribeAgainstListLength)->Arg(0)->Arg(8)->Arg(64)->Arg(512);

} // namespace
} // namespace Corvanth
