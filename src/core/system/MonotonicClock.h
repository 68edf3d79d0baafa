#pragma once
// The millisecond timer of the engine: 32-bit values that wrap around about every 49.7 days, so
// durations are always taken as unsigned 32-bit differences. Any thread may read a clock; tests
// hand their own clock to the classes that measure time.

#include <cstdint>

namespace Corvanth
{

class MonotonicClock
{
public:
    virtual ~MonotonicClock();

    virtual std::uint32_t NowMilliseconds() const = 0;

    // The steady clock of the process.
    static const MonotonicClock& System();
};

// later - earlier, correct across one wrap of the 32-bit timer.
inline std::uint32_t ElapsedMilliseconds(std::uint32_t earlier, std::uint32_t later)
{
    return later - earlier;
}

} // namespace Corvanth
