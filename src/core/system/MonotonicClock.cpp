/*
 * Supplies the steady clock's time in milliseconds through one shared object.
 */
#include "core/system/MonotonicClock.h"

#include <chrono>

namespace Corvanth
{

namespace
{

class SteadyClock final : public MonotonicClock
{
public:
    std::uint32_t NowMilliseconds() const override
    {
        auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
        auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
        // Keeps the low 32 bits, so the count wraps to 0 about every 49.7 days; unsigned
        // differences stay right across one wrap.
        return static_cast<std::uint32_t>(milliseconds);
    }
};

} // namespace

MonotonicClock::~MonotonicClock() = default;

const MonotonicClock& MonotonicClock::System()
{
    static const SteadyClock clock;
    return clock;
}

} // namespace Corvanth
