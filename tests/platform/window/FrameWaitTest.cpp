/*
 * Checks how long a window sleeps after a frame so that presents keep their distance.
 * ComputeFrameWait takes the previous present's tick and the current one, and returns the elapsed
 * time and the rest to sleep. The table replays that step on a fake clock, so no real time passes.
 */
#include "platform/window/FrameWait.h"

#include "core/GC.h"
#include "platform/support/SdlTestSupport.h"
#include "platform/window/Timer.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::FakeTicks;

class FrameWaitTest : public Testing::SdlTest
{
};

TEST_F(FrameWaitTest, SleepEndsTheDelayAfterThePreviousPresentWithFloorsForInactiveWindows)
{
    struct Case
    {
        const char* name;
        float frameDelay;
        bool swapped;
        bool hasFocus;
        // Milliseconds the frame takes before its present.
        std::uint32_t work;
        // Milliseconds from the previous present to the end of this frame's sleep.
        std::uint32_t wakeAfter;
    };
    // The target is the larger of the frame delay and a floor: 100 ms without focus, 250 ms while
    // hidden, whatever the focus. At 20 fps without focus, 20 ms of work leaves 80 ms to sleep. A
    // 70 ms frame is past its 50 ms target and must give zero, not a negative rest.
    const Case cases[] = {
        {"no limit, focused", 0.0f, true, true, 16, 16},
        {"20 fps, focused", 0.05f, true, true, 16, 50},
        {"20 fps without focus", 0.05f, true, false, 20, 100},
        {"no limit without focus", 0.0f, true, false, 16, 100},
        {"20 fps while hidden", 0.05f, false, true, 16, 250},
        {"hidden and without focus", 0.0f, false, false, 16, 250},
        {"a frame slower than the limit", 0.05f, true, true, 70, 70},
        {"a limit above the floor wins", 0.5f, true, false, 16, 500},
    };
    // A Timer cannot be created before the driver has started.
    SdlDriver::Initialize();
    for (const Case& c : cases)
    {
        // The window's present step: update the timer, sleep out the rest, remember the tick.
        Testing::FakeClock clock(1000);
        FakeTicks ticks(clock);
        Timer* timer = GC::New<Timer>(ticks);
        // Read before the clock moves, so it stands for the previous present.
        std::uint64_t lastPresent = timer->GetTicks();

        clock.Advance(c.work);
        timer->Update();
        FrameWait wait =
            ComputeFrameWait(lastPresent, timer->GetTicks(), c.frameDelay, c.swapped, c.hasFocus);
        EXPECT_DOUBLE_EQ(wait.elapsedSeconds, c.work / 1000.0) << c.name;
        clock.Advance(wait.sleepMilliseconds);
        EXPECT_EQ(clock.NowMilliseconds() - lastPresent, c.wakeAfter) << c.name;
    }
}

TEST_F(FrameWaitTest, FocusedWindowWithoutLimitNeverSleeps)
{
    for (std::uint64_t elapsed : {0u, 1u, 16u, 250u})
        EXPECT_EQ(ComputeFrameWait(100, 100 + elapsed, 0.0f, true, true).sleepMilliseconds, 0u) << elapsed;
}

} // namespace
} // namespace Corvanth
