#pragma once
// Measures the time between laps with the engine's 32-bit millisecond timer. Owned by one
// thread at a time.

#include "core/system/MonotonicClock.h"

#include <cstdint>

namespace Corvanth
{

class Stopwatch
{
public:
    // The clock must outlive the stopwatch.
    explicit Stopwatch(const MonotonicClock& clock = MonotonicClock::System());

    void Reset();
    void Lap();
    // Seconds between the last two laps (or the start and the last lap).
    double Seconds() const;

private:
    const MonotonicClock* m_clock;
    std::uint32_t m_current;
    std::uint32_t m_previous;
};

} // namespace Corvanth
