#pragma once
// When something happened, written relative to now in English for the player's lists: the clock
// time today, the weekday within this ISO week, month and day within this year, month and year
// before that; with "full" always the whole date and time. Local time, any thread.

#include <cstdint>
#include <ctime>
#include <string>

namespace Corvanth
{

// strftime in the "C" locale: English names whatever the player's locale.
std::string FormatInC(const char* format, const std::tm& time);

// moment and now are Unix times. A moment before 1970 raises std::out_of_range "Cannot convert
// dates prior to Jan 1, 1970"; a moment the C library cannot convert raises std::runtime_error
// "could not convert calendar time to local time".
std::u16string FormatRelativeDateTime(std::int64_t moment, bool full, std::int64_t now);
std::u16string FormatRelativeDateTime(std::int64_t moment, bool full);
// The moment as a Unix time, not full.
std::u16string FormatTimeValue(std::int64_t seconds);
// A UTC moment written "2026-03-01 18:30:00" (fractional seconds allowed); a text that is not
// one raises std::invalid_argument.
std::u16string FormatTimestamp(const std::string& text, bool full);

} // namespace Corvanth
