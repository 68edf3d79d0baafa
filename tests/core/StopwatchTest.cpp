/*
 * Drives Stopwatch and ProfileScope with a clock that the tests advance by hand, so elapsed times
 * are chosen numbers and not real waits.
 */
#include "core/Stopwatch.h"

#include "core/ProfileScope.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

using namespace Corvanth;
using Corvanth::Testing::FakeClock;

TEST(StopwatchTest, SecondsAreTheTimeBetweenTheLastTwoLaps)
{
    FakeClock clock(5000);
    Stopwatch stopwatch(clock);
    EXPECT_EQ(stopwatch.Seconds(), 0.0);
    clock.Advance(250);
    stopwatch.Lap();
    EXPECT_EQ(stopwatch.Seconds(), 0.25);
    clock.Advance(1000);
    // Advancing the clock does not alter the reading; the 1000 ms count from the next Lap on.
    EXPECT_EQ(stopwatch.Seconds(), 0.25);
    stopwatch.Lap();
    EXPECT_EQ(stopwatch.Seconds(), 1.0);
    stopwatch.Reset();
    EXPECT_EQ(stopwatch.Seconds(), 0.0);
}

TEST(StopwatchTest, SecondsStaySmallAcrossTheTimerWrap)
{
    FakeClock clock(0xFFFFFF00u);
    Stopwatch stopwatch(clock);
    // The start lies 0x100 below 2^32, so 256 + 44 = 300 ms pass through zero. Unsigned
    // subtraction, 44 - 0xFFFFFF00 modulo 2^32, still yields 300.
    clock.Advance(0x100 + 44); // wraps to 44
    ASSERT_EQ(clock.NowMilliseconds(), 44u);
    stopwatch.Lap();
    EXPECT_EQ(stopwatch.Seconds(), 0.3);
}

TEST(StopwatchTest, SystemClockDoesNotGoBackwards)
{
    const MonotonicClock& clock = MonotonicClock::System();
    std::uint32_t first = clock.NowMilliseconds();
    // A step backwards would show as an unsigned difference near 2^32 and break the bound.
    EXPECT_LT(ElapsedMilliseconds(first, clock.NowMilliseconds()), 60000u);
}

TEST(ProfileScopeTest, ReportsOnlyAtOrAboveTheThreshold)
{
    struct Case
    {
        double threshold;
        std::uint32_t elapsedMilliseconds;
        const char* line;
    };
    // The threshold is inclusive: 99 ms stays silent at 0.1 and 100 ms is reported. Whole seconds
    // print without decimals.
    const Case cases[] = {
        {0.1, 99, ""},
        {0.1, 100, "Map::SaveNMMap took 0.100000 seconds.\n"},
        {0.1, 250, "Map::SaveNMMap took 0.250000 seconds.\n"},
        {0.1, 2000, "Map::SaveNMMap took 2 seconds.\n"},
        {5.0, 4999, ""},
        {0.0, 0, "Map::SaveNMMap took 0 seconds.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elapsedMilliseconds);
        FakeClock clock(123);
        ProfileScope scope("Map::SaveNMMap", c.threshold, clock);
        clock.Advance(c.elapsedMilliseconds);
        testing::internal::CaptureStderr();
        scope.Report();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
}

TEST(ProfileScopeTest, ReportMeasuresFromThePreviousReport)
{
    FakeClock clock;
    ProfileScope scope("GC::Collect \xC3\xA9", ProfileScope::kDefaultThreshold, clock);
    clock.Advance(300);
    testing::internal::CaptureStderr();
    scope.Report();
    clock.Advance(50);
    scope.Report();
    // The silent report at 50 ms restarts the measurement too, so the last line says 1.5 and not
    // 1.55 seconds.
    clock.Advance(1500);
    scope.Report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GC::Collect \xC3\xA9 took 0.300000 seconds.\nGC::Collect \xC3\xA9 took 1.500000 seconds.\n");
}
