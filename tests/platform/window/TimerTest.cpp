/*
 * Drives a timer from a hand-advanced millisecond clock so that frame times, counts, rates and
 * tick arithmetic can be compared with exact numbers. The fixture starts the clock at 5000 and
 * builds the timer on it; Step moves the clock first and then updates, so the update measures the
 * new gap. The last test uses SDL's own ticks instead and can therefore only check bounds.
 */
#include "platform/window/Timer.h"

#include "core/GC.h"
#include "platform/support/SdlTestSupport.h"
#include "support/FakeClock.h"

#include <SDL.h>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::FakeTicks;

class TimerTest : public Testing::SdlTest
{
protected:
    void SetUp() override
    {
        SdlTest::SetUp();
        SdlDriver::Initialize();
        timer = GC::New<Timer>(ticks);
    }

    // Advances the clock and updates the timer.
    void Step(std::uint32_t milliseconds, bool paused = false)
    {
        clock.Advance(milliseconds);
        timer->Update(paused);
    }

    // Must stay declared before ticks, which is constructed from it.
    Testing::FakeClock clock{5000};
    FakeTicks ticks{clock};
    Timer* timer = nullptr;
};

TEST_F(TimerTest, FreshTimerReportsTenFramesPerSecondAndNoAverage)
{
    EXPECT_EQ(timer->GetTicks(), 5000u);
    EXPECT_EQ(timer->GetFrameCount(), 0u);
    EXPECT_EQ(timer->GetFrameSeconds(), 0.0f);
    EXPECT_FLOAT_EQ(timer->GetFramesPerSecond(), 10.0f);
    EXPECT_EQ(timer->GetAverageFramesPerSecond(), 0.0f);
}

TEST_F(TimerTest, UpdatesMeasureFramesAndSkipGaps)
{
    struct Update
    {
        std::uint32_t advance;
        bool paused;
    };
    struct Case
    {
        const char* name;
        std::vector<Update> updates;
        float frameSeconds;
        std::uint64_t frameMicroseconds;
        std::uint64_t frameCount;
        float framesPerSecond;
    };
    // One 16 ms frame gives 0.016 s, 16000 microseconds and 1 / 0.016 = 62.5 frames per second.
    // The paused row shows the split: the frame time follows the 500 ms gap, while count and rate
    // stay at the earlier frame's values.
    const Case cases[] = {
        {"16 ms apart", {{16, false}}, 0.016f, 16000, 1, 62.5f},
        {"same millisecond keeps the frame time", {{0, false}}, 0.0f, 0, 1, 10.0f},
        {"a 10,000 ms gap is a frame", {{10000, false}}, 10.0f, 10000000, 1, 0.1f},
        {"a 10,001 ms gap changes only the tick", {{16, false}, {10001, false}}, 0.016f, 16000, 1, 62.5f},
        // 0xFFFFFFFF steps the 32-bit test clock back by one millisecond.
        {"a backward step changes only the tick",
         {{16, false}, {0xFFFFFFFF, false}},
         0.016f,
         16000,
         1,
         62.5f},
        {"a paused update counts no frame", {{16, false}, {500, true}}, 0.5f, 500000, 1, 62.5f},
    };
    for (const Case& c : cases)
    {
        // The clock runs on from case to case, so the expected tick starts from the new timer's
        // reading and not from 5000.
        timer = GC::New<Timer>(ticks);
        std::uint64_t expectedTick = timer->GetTicks();
        for (const Update& update : c.updates)
        {
            Step(update.advance, update.paused);
            // The cast wraps the sum as the 32-bit clock does: adding 0xFFFFFFFF to a tick of 5016
            // gives 5015.
            expectedTick = static_cast<std::uint32_t>(expectedTick + update.advance);
        }
        EXPECT_EQ(timer->GetTicks(), expectedTick) << c.name;
        EXPECT_FLOAT_EQ(timer->GetFrameSeconds(), c.frameSeconds) << c.name;
        EXPECT_EQ(timer->GetFrameMicroseconds(), c.frameMicroseconds) << c.name;
        EXPECT_EQ(timer->GetFrameCount(), c.frameCount) << c.name;
        EXPECT_FLOAT_EQ(timer->GetFramesPerSecond(), c.framesPerSecond) << c.name;
    }
}

TEST_F(TimerTest, AverageLeavesPausedTimeOut)
{
    // 100 frames over 2 s, 1 s of it paused.
    for (int frame = 0; frame < 100; ++frame)
        Step(10);
    for (int pause = 0; pause < 4; ++pause)
        Step(250, true);
    // 100 frames over the 1 s that was not paused; counting the pause as well would give 50.
    EXPECT_FLOAT_EQ(timer->GetAverageFramesPerSecond(), 100.0f);

    timer->Reset();
    EXPECT_EQ(timer->GetFrameCount(), 0u);
    EXPECT_EQ(timer->GetAverageFramesPerSecond(), 0.0f);
    // Only time since the reset counts: 1 frame in 0.02 s is 50.
    Step(20);
    EXPECT_FLOAT_EQ(timer->GetAverageFramesPerSecond(), 50.0f);
}

TEST_F(TimerTest, AverageIsZeroWhenOnlyPausedTimeHasPassed)
{
    // A frame counted within its first millisecond, then only paused time.
    Step(0);
    Step(500, true);
    // One frame over zero unpaused time would divide by zero, hence the check for a finite result.
    float average = timer->GetAverageFramesPerSecond();
    EXPECT_TRUE(std::isfinite(average));
    EXPECT_EQ(average, 0.0f);
}

TEST_F(TimerTest, TickArithmetic)
{
    // The tick is now 6000. TicksAfter drops the fraction, so 1.5 ms adds 1, and a tick still
    // ahead gives negative seconds: 6000 - 6250 is -0.25 s.
    Step(1000);
    EXPECT_EQ(timer->TicksAfter(0.0015), 6001u);
    EXPECT_EQ(timer->TicksAfter(2.5), 8500u);
    EXPECT_FLOAT_EQ(timer->SecondsSince(5500), 0.5f);
    EXPECT_FLOAT_EQ(timer->SecondsSince(6250), -0.25f);
    EXPECT_FLOAT_EQ(Timer::SecondsBetween(6000, 4500), -1.5f);
    EXPECT_EQ(Timer::TicksPerSecond(), 1000u);

    clock.Advance(300);
    // Resync takes over the clock's tick without counting a frame; the count of 1 comes from the
    // Step above.
    EXPECT_EQ(timer->Resync(), 6300u);
    EXPECT_EQ(timer->GetTicks(), 6300u);
    EXPECT_EQ(timer->GetFrameCount(), 1u);
}

TEST_F(TimerTest, SdlClockFollowsSdlTicks)
{
    Timer* sdlTimer = GC::New<Timer>();
    std::uint64_t before = Timer::Now();
    SDL_Delay(20);
    sdlTimer->Update();
    EXPECT_GE(sdlTimer->GetTicks(), before + 20);
    EXPECT_LE(sdlTimer->GetTicks(), Timer::Now());
}

} // namespace
} // namespace Corvanth
