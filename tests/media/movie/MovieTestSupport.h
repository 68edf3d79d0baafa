#pragma once
// Shared by the movie tests: clips made by the ffmpeg CLI, and the main loop's share of movie
// playback (the main-thread queue drained once a frame) on a clock that moves only when told.

#include "media/support/MediaTestSupport.h"
#include "core/TaskQueue.h"
#include "support/FakeClock.h"
#include "support/Patience.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth::Testing
{

// Runs ffmpeg with the arguments, writing the named file of the folder last.
inline void MakeClip(const TempDir& dir, const std::string& name, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back((dir / name).string());
    ASSERT_EQ(RunTool(command), 0) << "ffmpeg could not make " << name;
}

// A test pattern of the given size and frame rate, as MJPEG in AVI.
inline void MakePatternClip(const TempDir& dir, const std::string& name, const std::string& size, int rate,
                            double seconds)
{
    MakeClip(dir, name,
             {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=" + std::to_string(rate), "-t",
              std::to_string(seconds), "-c:v", "mjpeg"});
}

// The main loop's part of playback: each frame moves the clock on and drains the main-thread
// queue as the frame loop does. A movie decodes on the background pool in between, so every frame
// first waits for it to come back.
class MovieLoop
{
public:
    MovieLoop() : clock(std::make_shared<FakeClock>(1000)) {}

    // Waits until the movie is back on the main thread; false when it does not come back (the
    // movie ended).
    static bool WaitForMovie(std::chrono::milliseconds limit = kPatience)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (TaskQueue::GetMainThreadQueue()->IsEmpty())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }

    // One frame of the given length; false when the movie had ended before it.
    bool RunFrame(std::uint32_t milliseconds)
    {
        if (!WaitForMovie())
            return false;
        clock->Advance(milliseconds);
        TaskQueue::GetMainThreadQueue()->RunPending(TaskQueue::GetNextFrameQueue());
        return true;
    }

    // After the last image reference is gone: runs frames until the movie has noticed and ended.
    void RunUntilStopped()
    {
        while (WaitForMovie(std::chrono::milliseconds(500)))
        {
            clock->Advance(1000);
            TaskQueue::GetMainThreadQueue()->RunPending(TaskQueue::GetNextFrameQueue());
        }
    }

    std::shared_ptr<FakeClock> clock;
};

} // namespace Corvanth::Testing
