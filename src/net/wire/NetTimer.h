#pragma once
// The frame timer as the net service sees it: a 64-bit millisecond "now" that moves only when
// Update is called, once per frame. Main thread.

#include "core/system/MonotonicClock.h"

#include <cstdint>

namespace Corvanth
{

class NetTimer
{
public:
    virtual ~NetTimer();

    // Takes this frame's time; every stage of one sweep then sees the same "now".
    virtual void Update() = 0;
    virtual std::int64_t GetNow() const = 0;
};

// A NetTimer over a 32-bit millisecond clock, widened to 64 bits across wrap-arounds.
class MonotonicNetTimer final : public NetTimer
{
public:
    explicit MonotonicNetTimer(const MonotonicClock& clock = MonotonicClock::System());

    void Update() override;
    std::int64_t GetNow() const override { return m_now; }

private:
    const MonotonicClock& m_clock;
    std::uint32_t m_lastTick;
    std::int64_t m_now = 0;
};

} // namespace Corvanth
