#pragma once
// The OpenGL layer's draw calls and quads per frame over a stretch of a drawing benchmark,
// reported as the counters "draw_calls" and "quads_drawn", and "calls_one_per_quad": the draw
// calls the same frame made when every quad was a call of its own. Read on the thread that owns
// the context; nothing is counted without one.

#include "platform/gl/GLContext.h"

#include <benchmark/benchmark.h>

namespace Corvanth::Bench
{

inline GLDrawCounters ReadDrawCounters()
{
    const GLContext* context = GLContext::Current();
    return context != nullptr ? context->GetDrawCounters() : GLDrawCounters{};
}

inline void ReportDrawCounters(benchmark::State& state, const GLDrawCounters& start, const GLDrawCounters& end,
                               double frames)
{
    if (frames <= 0.0)
        return;
    state.counters["draw_calls"] = static_cast<double>(end.drawCalls - start.drawCalls) / frames;
    state.counters["quads_drawn"] = static_cast<double>(end.quads - start.quads) / frames;
    state.counters["calls_one_per_quad"] =
        static_cast<double>((end.drawCalls - start.drawCalls) - (end.quadRuns - start.quadRuns) +
                            (end.quads - start.quads)) /
        frames;
}

// Counts from construction to Report, per iteration of the benchmark.
class DrawCountersPerFrame
{
public:
    DrawCountersPerFrame() : m_start(ReadDrawCounters()) {}

    void Report(benchmark::State& state) const
    {
        ReportDrawCounters(state, m_start, ReadDrawCounters(), static_cast<double>(state.iterations()));
    }

private:
    GLDrawCounters m_start;
};

} // namespace Corvanth::Bench
