#include "core/system/Random15.h"

#include <atomic>

namespace Corvanth
{

namespace
{

// The linear congruential step of the classic C runtime, whose upper bits give the value.
constexpr std::uint32_t kMultiplier = 214013;
constexpr std::uint32_t kIncrement = 2531011;

std::atomic<std::uint32_t> g_state{1};

} // namespace

std::int32_t Random15::Next()
{
    std::uint32_t state = g_state.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    do
        next = state * kMultiplier + kIncrement;
    while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<std::int32_t>((next >> 16) & 0x7FFF);
}

void Random15::Seed(std::uint32_t seed)
{
    g_state.store(seed, std::memory_order_relaxed);
}

} // namespace Corvanth
