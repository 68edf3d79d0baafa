#pragma once
// A frame timer over a millisecond tick: the last frame's length, a frame time never taken from
// implausibly short frames, a frame count and the average frame rate since the last reset.
// Gaps of more than 10 seconds (a debugger stop, a suspended machine) are not frames. Each owner
// keeps its own; main thread only.

#include "core/GCObject.h"

#include <cstdint>

namespace Corvanth
{

// Where a timer reads its milliseconds: SDL's 64-bit tick, unless a test hands in its own.
class TickClock
{
public:
    virtual ~TickClock();
    virtual std::uint64_t NowTicks() const = 0;

    static const TickClock& Sdl();
};

class Timer : public virtual GCObject
{
public:
    // Built with GC::New; InvalidOperationException before the SDL driver is initialised. The
    // clock must outlive the timer.
    explicit Timer(const TickClock& clock = TickClock::Sdl());

    // Measures the time since the last update as one frame; a paused update moves the reference
    // tick on and adds to the paused time without counting a frame.
    void Update(bool paused = false);
    void Reset();
    // Moves the reference tick to now without measuring a frame; returns the tick.
    std::uint64_t Resync();

    std::uint64_t GetTicks() const { return m_lastTick; }
    static std::uint64_t Now();
    static constexpr std::uint64_t TicksPerSecond() { return 1000; }

    float GetFrameSeconds() const { return m_frameSeconds; }
    std::uint64_t GetFrameMicroseconds() const { return m_frameMicroseconds; }
    std::uint64_t GetFrameCount() const { return m_frameCount; }
    float GetFramesPerSecond() const { return 1.0f / m_frameTime; }
    float GetAverageFramesPerSecond() const;

    // Negative when the tick lies after the last update.
    float SecondsSince(std::uint64_t tick) const;
    static float SecondsBetween(std::uint64_t from, std::uint64_t to);
    // The tick the given number of seconds after the last update, truncated to milliseconds.
    std::uint64_t TicksAfter(double seconds) const;

    std::size_t GetSize() const override { return sizeof(Timer); }

protected:
    ~Timer() override;

private:
    const TickClock* m_clock;
    std::uint64_t m_startTick;
    std::uint64_t m_pausedTime = 0;
    std::uint64_t m_frameCount = 0;
    float m_frameSeconds = 0.0f;
    std::uint64_t m_frameMicroseconds = 0;
    float m_frameTime = 0.1f;
    std::uint64_t m_lastTick;
};

} // namespace Corvanth
