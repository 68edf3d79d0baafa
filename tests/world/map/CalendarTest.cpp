/*
 * Checks two separate calendars: the game's, which turns a running day count into Roman dates,
 * years, ages and moon phases, and the real one, which decides whether a std::tm falls on a feast.
 * The game half is plain arithmetic on tables of cases. The feast half repeats one table under
 * several time zones, since a result that passed through local time could move to the neighbouring
 * day.
 */
#include "world/map/Calendar.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <time.h>

namespace Corvanth::Testing
{
namespace
{

TEST(CalendarTest, GameDaysReadAsRomanDates)
{
    struct Case
    {
        std::uint32_t days;
        const char* roman;
        std::uint32_t year;
    };
    // Day 0 is the first of Martius, and day 304 starts a winter counted in plain days: 364 - 304
    // + 1 gives winter 61. Four years make 1461 days, and the fourth has the extra one, so day
    // 1460 is winter 62 of year 3.
    const Case cases[] = {
        {0, "Kalendae Martiae", 0},       {14, "Idus Martiae", 0}, {6, "Nonae Martiae", 0},
        {35, "Nonae Aprilis", 0},         {2, "Martius 3", 0},     {31, "Kalendae Aprilis", 0},
        {227, "Idus Octobres", 0},        {304, "winter 1", 0},    {364, "winter 61", 0},
        {365, "Kalendae Martiae", 1},     {1460, "winter 62", 3},  {1461, "Kalendae Martiae", 4},
        {1461 * 5 + 100, "Iunius 9", 20},
    };
    for (const Case& item : cases)
    {
        const GameDate date(item.days);
        EXPECT_EQ(Calendar::FormatRomanDate(date), item.roman) << item.days;
        EXPECT_EQ(date.GetYear(), item.year) << item.days;
        EXPECT_EQ(Calendar::FormatYear(date), "Anno Domini " + std::to_string(item.year)) << item.days;
        EXPECT_EQ(Calendar::FormatDate(date), std::to_string(item.year) + " " + item.roman) << item.days;
    }
    EXPECT_EQ(GameDate(1460).GetDayOfYear(), 365u);
}

TEST(CalendarTest, TimesAgesAndMoons)
{
    // Hours are neither padded nor wrapped at 24, so 1500 minutes read 25:00; minutes have two
    // digits.
    const std::pair<std::uint32_t, const char*> times[] = {
        {605, "10:05"}, {59, "0:59"}, {0, "0:00"}, {1500, "25:00"}};
    for (const auto& [minutes, text] : times)
        EXPECT_EQ(Calendar::FormatTime(minutes), text);

    const GameDate born(100);
    // Five cycles of 1461 days are 20 years. One day short of the birthday counts 19, and a
    // reversed pair gives 0 instead of wrapping below zero.
    EXPECT_EQ(GameDate::YearsBetween(born, GameDate(5 * 1461 + 99)), 19u);
    EXPECT_EQ(GameDate::YearsBetween(born, GameDate(5 * 1461 + 100)), 20u);
    EXPECT_EQ(GameDate::YearsBetween(GameDate(5 * 1461 + 100), born), 0u);

    // A lunar month is 42480 minutes, or 29.5 days, so twelve of them end exactly with day 353.
    EXPECT_EQ(GameDate(353).GetLunarMinute(1439), 42479u);
    EXPECT_EQ(GameDate(354).GetLunarMinute(0), 0u);
    EXPECT_EQ(GameDate(30).GetLunarMinute(0), 30u * 1440 % 42480);
}

// The month counts from 0 as in std::tm, so Date(2024, 1, 14) is 14 February. The weekday and day
// of year stay 0; a feast has to be found without them.
std::tm Date(int year, int month, int day)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = day;
    // Just after midnight in summer time: a copy normalised through local time would slip into
    // the day before whenever the feast lies outside summer time.
    t.tm_hour = 0;
    t.tm_min = 30;
    t.tm_isdst = 1;
    return t;
}

// Sets TZ for one test and puts it back afterwards.
class ZoneScope
{
public:
    explicit ZoneScope(const char* zone)
    {
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ"))
            m_old = old, m_had = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope()
    {
        // A variable that was not set is removed again, not set to empty, because the two can
        // select different zones.
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

TEST(CalendarTest, FeastsFollowEasterInEveryTimeZone)
{
    int month = 0;
    int day = 0;
    // The year counts from 1900 and the month from 0: 124 gives 31 March 2024.
    Calendar::GetEaster(124, month, day);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(day, 31);
    Calendar::GetEaster(125, month, day);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(day, 20);

    struct Case
    {
        std::tm date;
        bool (*feast)(const std::tm&);
        bool expected;
    };
    // Moving feasts are fixed distances from Easter: 14 February 2024 is 46 days before 31 March,
    // with the leap day in between.
    const Case cases[] = {
        {Date(2024, 1, 14), Calendar::IsAshWednesday, true},
        {Date(2024, 1, 13), Calendar::IsAshWednesday, false},
        {Date(2025, 2, 5), Calendar::IsAshWednesday, true},
        {Date(2024, 2, 29), Calendar::IsGoodFriday, true},
        {Date(2024, 2, 24), Calendar::IsPalmSunday, true},
        {Date(2025, 3, 20), Calendar::IsEaster, true},
        {Date(2025, 3, 19), Calendar::IsHolySaturday, true},
        {Date(2024, 2, 17), Calendar::IsPassionSunday, true},
        {Date(2018, 1, 14), Calendar::IsAshWednesday, true},
        {Date(2024, 11, 24), Calendar::IsChristmasEve, true},
        {Date(2024, 11, 25), Calendar::IsChristmas, true},
        {Date(2025, 0, 5), Calendar::IsChristmasSeason, true},
        {Date(2025, 0, 6), Calendar::IsChristmasSeason, false},
        {Date(2025, 0, 6), Calendar::IsEpiphany, true},
        {Date(2025, 2, 17), Calendar::IsMarch17, true},
        {Date(2025, 4, 1), Calendar::IsMay1, true},
        {Date(2025, 4, 15), Calendar::IsMay15, true},
    };
    // Sao Paulo changed its clocks at midnight; Berlin an hour after it.
    for (const char* zone : {"UTC", "America/Sao_Paulo", "Europe/Berlin"})
    {
        ZoneScope scope(zone);
        for (const Case& item : cases)
            EXPECT_EQ(item.feast(item.date), item.expected)
                << zone << " " << item.date.tm_year + 1900 << "-" << item.date.tm_mon + 1 << "-"
                << item.date.tm_mday;
    }
}

} // namespace
} // namespace Corvanth::Testing
