/*
 * Keeps two clock readings: Lap shifts the newer one down and reads the clock again, and Reset
 * makes both equal.
 */
#include "core/Stopwatch.h"

namespace Corvanth
{

Stopwatch::Stopwatch(const MonotonicClock& clock) : m_clock(&clock)
{
    Reset();
}

void Stopwatch::Reset()
{
    m_current = m_clock->NowMilliseconds();
    m_previous = m_current;
}

void Stopwatch::Lap()
{
    m_previous = m_current;
    m_current = m_clock->NowMilliseconds();
}

double Stopwatch::Seconds() const
{
    return static_cast<double>(ElapsedMilliseconds(m_previous, m_current)) / 1000.0;
}

} // namespace Corvanth
