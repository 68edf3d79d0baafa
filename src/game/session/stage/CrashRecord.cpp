/*
 * Holds the last position and weather in five independent process-wide atomics, stored and loaded
 * relaxed, so no field is ordered against another. Until the first RecordPosition the map reads
 * -1.
 */
#include "CrashRecord.h"

#include <atomic>

namespace Corvanth::CrashRecord
{
namespace
{

std::atomic<std::int32_t> g_map{-1};
std::atomic<std::int32_t> g_x{0};
std::atomic<std::int32_t> g_y{0};
std::atomic<std::int32_t> g_layer{0};
std::atomic<std::int32_t> g_weather{0};

// A lock-based atomic could hang a signal handler that interrupts a store on its own thread, so
// such a platform fails to build.
static_assert(std::atomic<std::int32_t>::is_always_lock_free, "the crash handler may not take locks");

} // namespace

void RecordPosition(std::int32_t map, std::int32_t x, std::int32_t y, std::int32_t layer)
{
    g_map.store(map, std::memory_order_relaxed);
    g_x.store(x, std::memory_order_relaxed);
    g_y.store(y, std::memory_order_relaxed);
    g_layer.store(layer, std::memory_order_relaxed);
}

void RecordWeather(std::int32_t kind)
{
    g_weather.store(kind, std::memory_order_relaxed);
}

Position GetLastPosition()
{
    return {g_map.load(std::memory_order_relaxed), g_x.load(std::memory_order_relaxed),
            g_y.load(std::memory_order_relaxed), g_layer.load(std::memory_order_relaxed)};
}

std::int32_t GetLastWeather()
{
    return g_weather.load(std::memory_order_relaxed);
}

} // namespace Corvanth::CrashRecord
