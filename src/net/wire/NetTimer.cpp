#include "NetTimer.h"

namespace Corvanth
{

NetTimer::~NetTimer() = default;

MonotonicNetTimer::MonotonicNetTimer(const MonotonicClock& clock)
    : m_clock(clock), m_lastTick(clock.NowMilliseconds())
{
}

void MonotonicNetTimer::Update()
{
    const std::uint32_t tick = m_clock.NowMilliseconds();
    // Unsigned difference keeps counting across the 32-bit wrap.
    m_now += static_cast<std::uint32_t>(tick - m_lastTick);
    m_lastTick = tick;
}

} // namespace Corvanth
