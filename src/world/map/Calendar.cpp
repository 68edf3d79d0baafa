/*
 * Turns a plain day count into a year, a month and a day, and writes them as text; separately, it
 * tests real dates against church feasts. Years come from four-year cycles, and the month is found
 * by taking month lengths off the day of the year until the rest fits, with winter as what remains
 * after the tenth month. The text functions fill named placeholders in a UTF-16 pattern and
 * convert the result to UTF-8. Feasts that move are found by computing Easter, adding an offset on
 * a continuous day number and converting back. Nothing is kept between calls.
 */
#include "Calendar.h"

#include "core/Text.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

struct GameMonth
{
    const char* name;
    std::uint32_t days;
    std::uint32_t ides;
    const char* form;
};

// The lengths add up to 304 days, so winter begins on day of the year 304. The last text is the
// form that follows a special day's name.
constexpr GameMonth kMonths[10] = {
    {"Martius", 31, 15, "Martiae"},      {"Aprilis", 30, 13, "Aprilis"},
    {"Maius", 31, 15, "Maiae"},          {"Iunius", 30, 13, "Iuniae"},
    {"Quintilis", 31, 15, "Quintilis"},  {"Sextilis", 30, 13, "Sextilis"},
    {"September", 30, 13, "Septembres"}, {"October", 31, 15, "Octobres"},
    {"November", 30, 13, "Novembres"},   {"December", 30, 13, "Decembres"},
};

constexpr std::uint32_t kMinutesPerDay = 1440;
constexpr std::uint32_t kMoonMinutes = 42480;
// Twelve moons of 42480 minutes, which is 354 days; it must change together with kMoonMinutes.
constexpr std::uint32_t kTwelveMoonsMinutes = 509760;

// The minimum covers the cycle's extra day: day 1460 divided by 365 gives 4, but it still belongs
// to year 3.
std::uint32_t YearInCycle(std::uint32_t days)
{
    return std::min<std::uint32_t>(days % GameDate::kCycleDays / 365, 3);
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12); any day number, so days past
// the month's end carry over.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    year -= month <= 2;
    // Rounds down for negative years too: year -1 gives era -1, where plain division would give 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // The fraction yields the days before a month counted from March: April is month 1, and (153 +
    // 2) / 5 = 31.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and eras of 146097 days.
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on day 146096 of an
    // era: without it the result would be 146000 / 365 = 400, one past the last year, 399.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month fraction: day 30 gives 152 / 153 = 0 (March), day 31 gives 157 / 153 = 1
    // (April).
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    // January and February go back to the civil year that follows the March-based one.
    year = yearOfEra + era * 400 + (month <= 2);
}

} // namespace

std::uint32_t GameDate::GetYear() const
{
    return 4 * (m_days / kCycleDays) + YearInCycle(m_days);
}

// On the last day of a cycle this is 1460 - 3 * 365 = 365.
std::uint32_t GameDate::GetDayOfYear() const
{
    return m_days % kCycleDays - 365 * YearInCycle(m_days);
}

void GameDate::GetYearAndDay(std::uint32_t& year, std::uint32_t& dayOfYear) const
{
    year = GetYear();
    dayOfYear = GetDayOfYear();
}

// Day of the year 31 becomes month 1, day 1. From day 304 on the loop runs out of months and
// leaves 10 for winter, whose days run to 61, or 62 in a cycle's last year.
void GameDate::GetMonthAndDay(std::uint32_t& month, std::uint32_t& day) const
{
    std::uint32_t remaining = GetDayOfYear();
    month = 0;
    while (month < 10 && remaining >= kMonths[month].days)
        remaining -= kMonths[month++].days;
    day = remaining + 1;
}

std::uint32_t GameDate::GetLunarMinute(std::uint32_t minuteOfDay) const
{
    // Summed in 64 bits, so a large minuteOfDay cannot wrap. Minute 720 of day 29 gives 41760 +
    // 720 = 42480, the start of the second moon.
    const std::uint64_t minute = minuteOfDay + std::uint64_t{kMinutesPerDay} * GetDayOfYear();
    return minute < kTwelveMoonsMinutes ? static_cast<std::uint32_t>(minute % kMoonMinutes) : 0;
}

std::uint32_t GameDate::YearsBetween(const GameDate& from, const GameDate& to)
{
    const std::uint32_t fromYear = from.GetYear();
    const std::uint32_t toYear = to.GetYear();
    if (fromYear >= toYear)
        return 0;
    // Takes one off while the day of the year has not come round again: from year 2, day 300 to
    // year 5, day 10 is 2 years. The early return keeps the subtraction from going below zero.
    return toYear - fromYear - (to.GetDayOfYear() < from.GetDayOfYear() ? 1 : 0);
}

// Hours are not wrapped at 24: 125 gives "2:05" and 1500 gives "25:00".
std::string Calendar::FormatTime(std::uint32_t minutes)
{
    std::u16string text = u"{H}:{M}";
    ReplacePlaceholderUInt(text, u"H", minutes / 60);
    const std::uint32_t minute = minutes % 60;
    ReplacePlaceholderUtf8(text, u"M", (minute < 10 ? "0" : "") + UIntToString(minute));
    return ToUtf8(text);
}

std::string Calendar::FormatRomanDate(const GameDate& date)
{
    std::uint32_t month = 0;
    std::uint32_t day = 0;
    date.GetMonthAndDay(month, day);
    if (month < 10)
    {
        const GameMonth& entry = kMonths[month];
        // The Nonae fall eight days before the Idus, on day 7 or 5. The three days differ in every
        // month, so the order of the tests does not matter.
        const char* special = day == entry.ides       ? "Idus"
                              : day == entry.ides - 8 ? "Nonae"
                              : day == 1              ? "Kalendae"
                                                      : nullptr;
        if (special)
        {
            std::u16string text = u"{S} {M}";
            ReplacePlaceholderUtf8(text, u"S", special);
            ReplacePlaceholderUtf8(text, u"M", entry.form);
            return ToUtf8(text);
        }
    }
    std::u16string text = u"{M} {D}";
    // Winter has no table entry, so the index must be tested before the name is read.
    ReplacePlaceholderUtf8(text, u"M", month < 10 ? kMonths[month].name : "winter");
    ReplacePlaceholderUInt(text, u"D", day);
    return ToUtf8(text);
}

std::string Calendar::FormatYear(const GameDate& date)
{
    std::u16string text = u"Anno Domini {Y}";
    ReplacePlaceholderUInt(text, u"Y", date.GetYear());
    return ToUtf8(text);
}

// Day count 14 gives "0 Idus Martiae".
std::string Calendar::FormatDate(const GameDate& date)
{
    std::u16string text = u"{Y} {MD}";
    ReplacePlaceholderUInt(text, u"Y", date.GetYear());
    ReplacePlaceholderUtf8(text, u"MD", FormatRomanDate(date));
    return ToUtf8(text);
}

bool Calendar::IsChristmasEve(const std::tm& t)
{
    return t.tm_mon == 11 && t.tm_mday == 24;
}

bool Calendar::IsChristmas(const std::tm& t)
{
    return t.tm_mon == 11 && t.tm_mday == 25;
}

// Runs over the turn of the year, from 25 December to 5 January; 6 January is left to IsEpiphany.
bool Calendar::IsChristmasSeason(const std::tm& t)
{
    return (t.tm_mon == 11 && t.tm_mday > 24) || (t.tm_mon == 0 && t.tm_mday < 6);
}

bool Calendar::IsEpiphany(const std::tm& t)
{
    return t.tm_mon == 0 && t.tm_mday == 6;
}

bool Calendar::IsMarch17(const std::tm& t)
{
    return t.tm_mon == 2 && t.tm_mday == 17;
}

bool Calendar::IsMay15(const std::tm& t)
{
    return t.tm_mon == 4 && t.tm_mday == 15;
}

bool Calendar::IsMay1(const std::tm& t)
{
    return t.tm_mon == 4 && t.tm_mday == 1;
}

// Integer arithmetic for the Gregorian Easter. For 124 (the year 2024), h is 4, l is 5 and m is 0,
// so s is 123: month 123 / 31 - 1 = 2 and day 123 % 31 + 1 = 31, which is 31 March.
void Calendar::GetEaster(int yearsSince1900, int& month, int& day)
{
    const int y = yearsSince1900 + 1900;
    const int a = y % 19;
    const int b = y / 100;
    const int c = y % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int s = h + l - 7 * m + 114;
    month = s / 31 - 1;
    day = s % 31 + 1;
}

bool Calendar::MoveableFeast(const std::tm& t, int offset)
{
    int easterMonth = 0;
    int easterDay = 0;
    GetEaster(t.tm_year, easterMonth, easterDay);
    const std::int64_t year = std::int64_t{t.tm_year} + 1900;
    std::int64_t feastYear = 0;
    int feastMonth = 0;
    int feastDay = 0;
    // Going through day numbers lets the offset cross months: 31 March less 46 days is 14
    // February. The month goes from 0-based to 1-based here and back in the comparison, which
    // leaves the year out.
    CivilFromDays(DaysFromCivil(year, easterMonth + 1, easterDay) + offset, feastYear, feastMonth, feastDay);
    return t.tm_mon == feastMonth - 1 && t.tm_mday == feastDay;
}

} // namespace Corvanth
