#pragma once
// The last known map, cell and weather of the process, which the crash report prints. Written by
// the game session on the main thread, read by the crash handler on any thread (or inside a
// signal handler): lock-free atomics only.

#include <cstdint>

namespace Corvanth::CrashRecord
{

struct Position
{
    std::int32_t map = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t layer = 0;
};

void RecordPosition(std::int32_t map, std::int32_t x, std::int32_t y, std::int32_t layer);
void RecordWeather(std::int32_t kind);
// Each field is read on its own: a report taken while the session writes may mix two positions.
Position GetLastPosition();
std::int32_t GetLastWeather();

} // namespace Corvanth::CrashRecord
