// The frame thread's part of playing the login music: the sound manager's Pump once per frame
// at 60 frames a second, in real time, while "MusDir/m6.mid" of the sample data plays through
// FluidSynth and OpenAL Soft's null back end. The CPU column is the frame thread's time per
// frame (Google Benchmark's CPU time is the calling thread's); the time column is the frame
// period. The stream's 32 buffers are queued first, so that the figure is the steady state in
// which one buffer is refilled every 93 ms. Measured with --benchmark_min_time=3 (180 frames).

#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/sound/MidiStream.h"
#include "media/sound/SoundManager.h"
#include "media/sound/SoundSystem.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace Corvanth;

namespace
{

constexpr float kFrameSeconds = 1.0f / 60.0f;

void BM_LoginMusicPumpPerFrame(benchmark::State& state)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The SoundFont is found relative to the working folder, as the client's data folder is.
    std::filesystem::current_path(VELMOR_DATA_DIR);
    SoundSystemScope sound;
    if (!SoundSystem::HasContext())
    {
        std::filesystem::current_path(previous);
        state.SkipWithError("no OpenAL device");
        return;
    }
    auto fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(MakeRef<NativeFileSystem>(VELMOR_DATA_DIR));
    SoundManager* manager = GC::New<SoundManager>(fileSystem);
    std::filesystem::current_path(previous);
    manager->SetMusic("MusDir/m6.mid");
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(kFrameSeconds));
    Clock::time_point next = Clock::now();
    const Clock::time_point patience = next + std::chrono::seconds(60);
    while (manager->GetMusic()->GetFreeCount() > 0 && Clock::now() < patience)
    {
        manager->Pump(kFrameSeconds);
        std::this_thread::sleep_until(next += frame);
    }
    if (manager->GetMusic()->GetFreeCount() > 0)
        state.SkipWithError("the music did not fill its buffers");
    next = Clock::now();
    for (auto _ : state)
    {
        manager->Pump(kFrameSeconds);
        // Asleep, the thread spends no CPU time.
        std::this_thread::sleep_until(next += frame);
    }
    manager->SetMusic("");
}
BENCHMARK(BM_LoginMusicPumpPerFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
