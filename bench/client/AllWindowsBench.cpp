// Idle frames of the whole client in one run, in BenchmarkMode (no vertical sync, no frame-rate
// limit): the desktop with its login screen hidden, the world with only the lower toolbar, and
// the world with every window of the all-windows frame open. Beside the whole frames, the client's
// own work per pass in that last scene: what the loop does between one frame's present and the
// next frame's refresh handlers (task queues, network poll, label fade, memory check, collection,
// screenshot step; the event poll and the manager's refresh handlers are counted with it), and the
// refresh handlers of the window tree. Times are the client thread's CPU time per frame; Google
// Benchmark chooses the number of frames (batches of 50) from --benchmark_min_time, the CPU time
// to spend per benchmark: --benchmark_min_time=20 is about 10,000 frames of the all-windows
// scene, the default 0.5 s a few hundred. Run under scripts/with-xvfb.sh.

#include "ClientBenchSupport.h"
#include "DrawCounters.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/TimerEventArgs.h"
#include "support/client/AllWindowsScene.h"
#include "support/client/ClientHarness.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>

namespace Corvanth
{
namespace
{

using Testing::ClientHarness;

// Frames measured at a time; the spread is reported over these batches.
constexpr int kFramesPerBatch = 50;
constexpr auto kPatience = std::chrono::minutes(10);

// Counts the frames the loop presents and the CPU time from each present to the next frame's
// refresh, kept alive as a named object of the GUI manager.
class FrameRecorder final : public virtual GCObject
{
public:
    void OnFrameEnded(TimerEventArgs&)
    {
        ++frames;
        frameEnd = ThreadSeconds();
    }
    // First of the manager's refresh handlers: the loop's own steps end here.
    void OnUpdateFirst(TimerEventArgs&)
    {
        if (frameEnd > 0.0)
            refreshStart = ThreadSeconds();
    }
    // Last of them.
    void OnUpdate(TimerEventArgs&)
    {
        if (frameEnd <= 0.0 || refreshStart <= 0.0)
            return;
        const double now = ThreadSeconds();
        betweenFrames += now - frameEnd;
        managerRefresh += now - refreshStart;
        frameEnd = 0.0;
        refreshStart = 0.0;
    }
    std::size_t GetSize() const override { return sizeof(FrameRecorder); }

    long frames = 0;
    double frameEnd = 0.0;
    double refreshStart = 0.0;
    double betweenFrames = 0.0;
    double managerRefresh = 0.0;

protected:
    ~FrameRecorder() override = default;
};

struct Run
{
    ClientHarness* harness = nullptr;
    FrameRecorder* recorder = nullptr;
};

// One run of the client for every benchmark of the program, in registration order.
Run& TheRun()
{
    static Run run = []
    {
        Run made;
        made.harness = &BenchHarness(
            [](ClientHarness& harness)
            {
                Testing::PrepareAllWindowsRun(harness, true);
                harness.Start();
                harness.RunUntil([](GuiManager* manager) { return manager->GetDesktop()->GetChildCount() > 0; });
            });
        made.recorder = made.harness->Call(
            [](GuiManager* manager)
            {
                auto* recorder = GC::New<FrameRecorder>();
                (*manager)["Bench Frame Recorder"] = recorder;
                manager->FrameEnded.Subscribe<&FrameRecorder::OnFrameEnded>(recorder);
                manager->Update.Subscribe<&FrameRecorder::OnUpdateFirst>(recorder);
                return recorder;
            });
        return made;
    }();
    return run;
}

void EnterWorldOnce()
{
    static bool entered = false;
    if (!entered && !TheRun().harness->EnterWorld())
        throw std::runtime_error("The client did not enter the world.");
    entered = true;
}

void SetLoginScreenHidden(bool hidden)
{
    TheRun().harness->Call(
        [hidden](GuiManager* manager)
        {
            Element* desktop = manager->GetDesktop();
            for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
                desktop->GetChild(index)->SetFlag(Element::Hidden, hidden);
        });
}

struct Measured
{
    double cpuPerFrame = 0.0;
    double betweenPerFrame = 0.0;
    double managerRefreshPerFrame = 0.0;
    // Counted over the measured frames.
    GLDrawCounters draws;
    double frames = 0.0;
};

// The client thread's CPU time per frame over the frames the loop presents.
Measured MeasureFrames(int frames)
{
    Run& run = TheRun();
    FrameRecorder* recorder = run.recorder;
    struct Snapshot
    {
        long frames;
        double between;
        double managerRefresh;
        double cpu;
        GLDrawCounters draws;
    };
    const auto snapshot = [recorder](GuiManager*)
    {
        return Snapshot{recorder->frames, recorder->betweenFrames, recorder->managerRefresh, ThreadSeconds(),
                        Bench::ReadDrawCounters()};
    };
    const Snapshot start = run.harness->Call(snapshot);
    if (!run.harness->RunUntil([recorder, until = start.frames + frames](GuiManager*)
                               { return recorder->frames >= until; },
                               kPatience))
        throw std::runtime_error("The frames did not come.");
    const Snapshot end = run.harness->Call(snapshot);
    const double count = static_cast<double>(end.frames - start.frames);
    return {(end.cpu - start.cpu) / count, (end.between - start.between) / count,
            (end.managerRefresh - start.managerRefresh) / count,
            GLDrawCounters{end.draws.drawCalls - start.draws.drawCalls, end.draws.quadRuns - start.draws.quadRuns,
                           end.draws.quads - start.draws.quads},
            count};
}

// The time between frames per frame over the all-windows frames, for the own-work benchmark.
double g_allWindowsBetween = 0.0;
double g_allWindowsManagerRefresh = 0.0;

void FrameBenchmark(benchmark::State& state, double* betweenFrames = nullptr, double* managerRefresh = nullptr)
{
    double between = 0.0;
    double refresh = 0.0;
    double fastest = 1e9;
    double slowest = 0.0;
    int batches = 0;
    GLDrawCounters draws;
    double frames = 0.0;
    while (state.KeepRunningBatch(kFramesPerBatch))
    {
        const Measured measured = MeasureFrames(kFramesPerBatch);
        draws.drawCalls += measured.draws.drawCalls;
        draws.quadRuns += measured.draws.quadRuns;
        draws.quads += measured.draws.quads;
        frames += measured.frames;
        between += measured.betweenPerFrame;
        refresh += measured.managerRefreshPerFrame;
        fastest = std::min(fastest, measured.cpuPerFrame);
        slowest = std::max(slowest, measured.cpuPerFrame);
        ++batches;
        state.SetIterationTime(measured.cpuPerFrame * kFramesPerBatch);
    }
    if (betweenFrames != nullptr)
        *betweenFrames = between / batches;
    if (managerRefresh != nullptr)
        *managerRefresh = refresh / batches;
    // The spread of the batches, on a machine that other work may share.
    state.counters["fastest_us"] = fastest * 1e6;
    state.counters["slowest_us"] = slowest * 1e6;
    state.counters["frames"] = static_cast<double>(state.iterations());
    Bench::ReportDrawCounters(state, GLDrawCounters{}, draws, frames);
}

void BM_EmptyDesktopFrame(benchmark::State& state)
{
    SetLoginScreenHidden(true);
    TheRun().harness->RunPasses(20);
    FrameBenchmark(state);
}
BENCHMARK(BM_EmptyDesktopFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ToolbarOnlyFrame(benchmark::State& state)
{
    SetLoginScreenHidden(false);
    EnterWorldOnce();
    TheRun().harness->RunPasses(50);
    FrameBenchmark(state);
}
BENCHMARK(BM_ToolbarOnlyFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AllWindowsFrame(benchmark::State& state)
{
    Run& run = TheRun();
    SetLoginScreenHidden(false);
    EnterWorldOnce();
    // Google Benchmark calls this again with more frames until the minimum time is spent: the
    // windows open (and the party forms) once.
    static bool opened = false;
    if (!opened)
    {
        if (!Testing::OpenAllWindows(*run.harness))
            throw std::runtime_error("The windows did not open.");
        // Last of the manager's refresh handlers, so that the time between frames takes them all in.
        run.harness->Call([recorder = run.recorder](GuiManager* manager)
                          { manager->Update.Subscribe<&FrameRecorder::OnUpdate>(recorder); });
        opened = true;
    }
    run.harness->RunPasses(50);
    FrameBenchmark(state, &g_allWindowsBetween, &g_allWindowsManagerRefresh);
}
BENCHMARK(BM_AllWindowsFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The time between frames of the all-windows frames above (the real loop's), plus the window
// tree's refresh handlers run here as the frame step runs them, once per frame.
void BM_AllWindowsOwnWork(benchmark::State& state)
{
    Run& run = TheRun();
    double refresh = 0.0;
    int batches = 0;
    while (state.KeepRunningBatch(kFramesPerBatch))
    {
        const double refreshPerFrame = run.harness->Call(
            [](GuiManager* manager)
            {
                Element* desktop = manager->GetDesktop();
                const double start = ThreadSeconds();
                for (int frame = 0; frame < kFramesPerBatch; ++frame)
                    desktop->OnUpdate();
                return (ThreadSeconds() - start) / kFramesPerBatch;
            });
        refresh += refreshPerFrame;
        ++batches;
        state.SetIterationTime((g_allWindowsBetween + refreshPerFrame) * kFramesPerBatch);
    }
    state.counters["between_frames_us"] = g_allWindowsBetween * 1e6;
    state.counters["of_it_manager_refresh_us"] = g_allWindowsManagerRefresh * 1e6;
    state.counters["window_refresh_us"] = refresh / batches * 1e6;
    state.counters["frames"] = static_cast<double>(state.iterations());
}
BENCHMARK(BM_AllWindowsOwnWork)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
