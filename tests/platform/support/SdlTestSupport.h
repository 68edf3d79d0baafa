#pragma once
// Tests that start the SDL driver: each runs on the video driver it names and leaves the driver
// stopped, the display queries and window hook cleared and the collected objects gone.

#include "core/CollectTestSupport.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/Timer.h"
#include "support/DisplayRetry.h"
#include "support/FakeClock.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{

// A timer's clock that follows the test's millisecond clock.
class FakeTicks final : public TickClock
{
public:
    explicit FakeTicks(FakeClock& clock) : m_clock(clock) {}
    std::uint64_t NowTicks() const override { return m_clock.NowMilliseconds(); }

private:
    FakeClock& m_clock;
};

inline void StopSdlDriver()
{
    while (SdlDriver::IsInitialized())
        SdlDriver::Shutdown();
    SdlDriver::SetDisplayQuery(nullptr);
    SdlDriver::SetWindow(nullptr);
}

// Starts the driver (one more holder); when that has to open the X display and the display does
// not answer at once, tried again a few times with a short back-off (RetryWhileNoDisplay).
inline void StartSdlDriver()
{
    RetryWhileNoDisplay("SdlDriver::Initialize", [] { SdlDriver::Initialize(); });
}

// "dummy" needs no display; "x11" is the real one under Xvfb.
class SdlTest : public CollectingTest
{
protected:
    explicit SdlTest(const char* videoDriver = "dummy") : m_videoDriver(videoDriver) {}

    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", m_videoDriver, 1);
        StopSdlDriver();
    }
    void TearDown() override
    {
        StopSdlDriver();
        CollectingTest::TearDown();
    }

private:
    const char* m_videoDriver;
};

} // namespace Corvanth::Testing
