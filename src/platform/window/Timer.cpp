/*
 * Turns readings of a millisecond clock into frame lengths, a frame count and an average rate.
 * Update moves m_lastTick on, and the other instance calculations are relative to that tick rather
 * than to the present moment, so they do not drift while a frame is being processed.
 */
#include "Timer.h"

#include "core/Exceptions.h"
#include "SdlDriver.h"

#include <SDL.h>

namespace Corvanth
{

namespace
{

constexpr std::uint64_t kLongestFrameTicks = 10000;
// Shorter frames are measured but never become the frame time, so the frame rate stays finite.
constexpr double kShortestFrameTime = static_cast<double>(0.0001f);

class SdlTickClock final : public TickClock
{
public:
    std::uint64_t NowTicks() const override { return SDL_GetTicks64(); }
};

const TickClock& CheckedClock(const TickClock& clock)
{
    if (!SdlDriver::IsInitialized())
        throw InvalidOperationException(
            "Timer cannot be created because SDLDriver has not been initialized.");
    return clock;
}

} // namespace

TickClock::~TickClock() = default;

const TickClock& TickClock::Sdl()
{
    static const SdlTickClock clock;
    return clock;
}

// Members initialise in declaration order: the driver check runs before the first tick is read,
// and m_startTick is set before m_lastTick copies it.
Timer::Timer(const TickClock& clock)
    : m_clock(&CheckedClock(clock)), m_startTick(clock.NowTicks()), m_lastTick(m_startTick)
{
}

Timer::~Timer() = default;

void Timer::Update(bool paused)
{
    std::uint64_t now = m_clock->NowTicks();
    // Unsigned, so a tick before the last one reads as a huge gap and is skipped too.
    std::uint64_t delta = now - m_lastTick;
    if (delta <= kLongestFrameTicks)
    {
        m_frameSeconds = static_cast<float>(static_cast<double>(delta) / 1000.0);
        m_frameMicroseconds = delta * 1000000 / 1000;
        if (paused)
            m_pausedTime += delta;
        else
        {
            // A gap of 0 ticks fails this test and keeps the previous frame time, yet still counts
            // as a frame.
            if (static_cast<double>(m_frameSeconds) >= kShortestFrameTime)
                m_frameTime = m_frameSeconds;
            ++m_frameCount;
        }
    }
    // Moves on after a skipped gap too; otherwise later updates would measure that gap again and
    // skip it as well.
    m_lastTick = now;
}

void Timer::Reset()
{
    m_startTick = m_lastTick;
    m_pausedTime = 0;
    m_frameCount = 0;
}

std::uint64_t Timer::Resync()
{
    m_lastTick = m_clock->NowTicks();
    return m_lastTick;
}

std::uint64_t Timer::Now()
{
    return SDL_GetTicks64();
}

float Timer::GetAverageFramesPerSecond() const
{
    if (m_frameCount == 0 || m_lastTick == m_startTick)
        return 0.0f;
    // Start 1000, last 3000, 500 paused and 90 frames: 1500 active ticks, so 60 frames per second.
    std::uint64_t activeTicks = (m_lastTick - m_pausedTime) - m_startTick;
    // A life spent wholly paused leaves no active time to divide by.
    if (activeTicks == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_frameCount) / static_cast<double>(activeTicks) * 1000.0);
}

float Timer::SecondsSince(std::uint64_t tick) const
{
    // Read as signed, the wrapped difference turns a tick 5 ahead into -0.005 s.
    return static_cast<float>(static_cast<double>(static_cast<std::int64_t>(m_lastTick - tick)) / 1000.0);
}

float Timer::SecondsBetween(std::uint64_t from, std::uint64_t to)
{
    return static_cast<float>(static_cast<double>(static_cast<std::int64_t>(to - from)) / 1000.0);
}

std::uint64_t Timer::TicksAfter(double seconds) const
{
    // The signed step lets negative seconds give an earlier tick: -0.5 lands 500 before the last
    // update.
    return m_lastTick + static_cast<std::uint64_t>(static_cast<std::int64_t>(seconds * 1000.0));
}

} // namespace Corvanth
