#pragma once
// The game's own calendar (a day count shown in early Roman style: ten months, then winter) and
// the Christian feast days of real dates. Pure functions of their arguments; any thread.

#include <cstdint>
#include <ctime>
#include <string>

namespace Corvanth
{

// A count of days since the first day of year 0; four-year cycles of 365, 365, 365, 366 days.
class GameDate
{
public:
    static constexpr std::uint32_t kCycleDays = 1461;

    GameDate() = default;
    explicit GameDate(std::uint32_t days) : m_days(days) {}

    std::uint32_t GetDays() const { return m_days; }
    std::uint32_t GetYear() const;
    // 0 to 364, or 365 on the last day of a cycle.
    std::uint32_t GetDayOfYear() const;
    void GetYearAndDay(std::uint32_t& year, std::uint32_t& dayOfYear) const;
    // Month index 0 to 9, or 10 for winter; day from 1.
    void GetMonthAndDay(std::uint32_t& month, std::uint32_t& day) const;
    // The minute within the day's moon (29.5 days), 0 after the twelfth moon of the year.
    std::uint32_t GetLunarMinute(std::uint32_t minuteOfDay) const;
    // Whole years from a to b (0 when b's year is not later).
    static std::uint32_t YearsBetween(const GameDate& from, const GameDate& to);

private:
    std::uint32_t m_days = 0;
};

class Calendar
{
public:
    // "{H}:{M}", the minutes with two digits.
    static std::string FormatTime(std::uint32_t minutes);
    // "Idus Martiae", "Kalendae Aprilis", "Martius 3", "winter 12".
    static std::string FormatRomanDate(const GameDate& date);
    static std::string FormatYear(const GameDate& date);
    // "{Y} {MD}".
    static std::string FormatDate(const GameDate& date);

    // Real dates (day of the month 1-31, month 0-11, years since 1900). Read only the date fields:
    // days are counted on the civil calendar, never through local time, so the answers do not
    // depend on the time of day, the time zone or its daylight-saving rules.
    static bool IsChristmasEve(const std::tm& t);
    static bool IsChristmas(const std::tm& t);
    static bool IsChristmasSeason(const std::tm& t);
    static bool IsEpiphany(const std::tm& t);
    static bool IsMarch17(const std::tm& t);
    static bool IsMay15(const std::tm& t);
    static bool IsMay1(const std::tm& t);
    // True when t's month and day are those of Easter Sunday of its year plus offset days.
    static bool MoveableFeast(const std::tm& t, int offset);
    static bool IsAshWednesday(const std::tm& t) { return MoveableFeast(t, -46); }
    static bool IsPassionSunday(const std::tm& t) { return MoveableFeast(t, -14); }
    static bool IsFridayOfSorrows(const std::tm& t) { return MoveableFeast(t, -9); }
    static bool IsLazarusSaturday(const std::tm& t) { return MoveableFeast(t, -8); }
    static bool IsPalmSunday(const std::tm& t) { return MoveableFeast(t, -7); }
    static bool IsHolyMonday(const std::tm& t) { return MoveableFeast(t, -6); }
    static bool IsHolyTuesday(const std::tm& t) { return MoveableFeast(t, -5); }
    static bool IsHolyWednesday(const std::tm& t) { return MoveableFeast(t, -4); }
    static bool IsHolyThursday(const std::tm& t) { return MoveableFeast(t, -3); }
    static bool IsGoodFriday(const std::tm& t) { return MoveableFeast(t, -2); }
    static bool IsHolySaturday(const std::tm& t) { return MoveableFeast(t, -1); }
    static bool IsEaster(const std::tm& t) { return MoveableFeast(t, 0); }
    // Easter Sunday of the year (years since 1900): month 0-11 and day.
    static void GetEaster(int yearsSince1900, int& month, int& day);
};

} // namespace Corvanth
