#pragma once
// A millisecond clock that moves only when the test says so.

#include "core/system/MonotonicClock.h"

#include <cstdint>

namespace Corvanth::Testing
{

class FakeClock final : public MonotonicClock
{
public:
    explicit FakeClock(std::uint32_t start = 0) : m_now(start) {}

    std::uint32_t NowMilliseconds() const override { return m_now; }
    void Advance(std::uint32_t milliseconds) { m_now += milliseconds; }

private:
    std::uint32_t m_now;
};

} // namespace Corvanth::Testing
