/*
 * Writes a moment in local time with a strftime format chosen by how far it lies from now. The
 * other overloads and FormatTimeValue all end in the three-argument FormatRelativeDateTime, which
 * takes now as a value and reads no clock. FormatTimestamp first parses and checks a UTC text,
 * then joins the same path.
 */
#include "RelativeDateTime.h"

#include "core/Text.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

std::tm ToLocal(std::int64_t seconds)
{
    const auto moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    return local;
}

// (ISO year, ISO week): the week of 31 December may belong to the next year and that of
// 1 January to the last.
std::string IsoWeek(const std::tm& time)
{
    // The ISO year has to be there: 1 January 2024 is 2024-01 and 31 December 2024 is 2025-01, two
    // days of one calendar year that the week number alone would take for the same week.
    return FormatInC("%G-%V", time);
}

} // namespace

std::string FormatInC(const char* format, const std::tm& time)
{
    // Made once, on first use, and kept for the life of the process. The process's own locale is
    // not touched.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char text[128];
    // strftime_l returns 0 when the result does not fit the buffer, and the text is then empty.
    const std::size_t length = strftime_l(text, sizeof(text), format, &time, c);
    return std::string(text, length);
}

std::u16string FormatRelativeDateTime(std::int64_t moment, bool full, std::int64_t now)
{
    if (moment < 0)
        throw std::out_of_range("Cannot convert dates prior to Jan 1, 1970");
    const std::tm local = ToLocal(moment);
    const std::tm today = ToLocal(now);
    // The tests below run from coarse to fine, year, week, then day, and the first difference
    // decides; the clock format stays when the day is the same.
    const char* format = "%I:%M %p";
    if (full)
        format = "%A, %B %d, %Y, %I:%M %p";
    else if (local.tm_year != today.tm_year)
        format = "%B, %Y";
    else if (IsoWeek(local) != IsoWeek(today))
        format = "%B %d";
    else if (local.tm_yday != today.tm_yday)
        format = "%A";
    return FromUtf8(FormatInC(format, local));
}

std::u16string FormatRelativeDateTime(std::int64_t moment, bool full)
{
    return FormatRelativeDateTime(moment, full, static_cast<std::int64_t>(std::time(nullptr)));
}

std::u16string FormatTimeValue(std::int64_t seconds)
{
    return FormatRelativeDateTime(seconds, false);
}

std::u16string FormatTimestamp(const std::string& text, bool full)
{
    std::tm utc{};
    int consumed = 0;
    double second = 0;
    // %n stores how many characters were read and does not count among the six results; comparing
    // it with the length turns away text after the seconds.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%lf%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &second, &consumed) != 6 ||
        static_cast<std::size_t>(consumed) != text.size() || utc.tm_mon < 1 || utc.tm_mon > 12 || utc.tm_mday < 1 ||
        utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 || second < 0 || second >= 60)
        throw std::invalid_argument("Invalid time: " + text);
    if (utc.tm_year < 1970)
        throw std::out_of_range("Cannot convert dates prior to Jan 1, 1970");
    // The checks above use the written year and month; tm counts years from 1900 and months from
    // 0, so 2026-03 becomes 126 and 2.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    utc.tm_sec = static_cast<int>(second);
    // timegm takes the fields as UTC, where mktime would take them as local time; the fraction of
    // a second is already dropped.
    return FormatRelativeDateTime(static_cast<std::int64_t>(timegm(&utc)), full);
}

} // namespace Corvanth
