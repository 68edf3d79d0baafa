// The main menu's real-world texts: the feast of the day (the Easter-relative feasts before the
// fixed ones) or else the date, and the twelve-hour clock.

#include "client/LocalTimeTexts.h"
#include "core/Text.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

std::tm Date(int year, int month, int day, int hour = 12, int minute = 0)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    return local;
}

TEST(LocalTimeTextsTest, FeastDaysWinInTheirOrderElseTheDateIsShown)
{
    struct Case
    {
        int year, month, day;
        const char* text;
    };
    const Case cases[] = {
        // 2024: Easter on 31 March; Passion Sunday falls on Saint Patrick's day and wins.
        {2024, 2, 14, "Ash Wednesday"},
        {2024, 3, 17, "Passion Sunday"},
        {2024, 3, 22, "Friday of Sorrows"},
        {2024, 3, 23, "Lazarus Saturday"},
        {2024, 3, 24, "Palm Sunday"},
        {2024, 3, 28, "Holy Thursday"},
        {2024, 3, 29, "Good Friday"},
        {2024, 3, 30, "Holy Saturday"},
        {2024, 3, 31, "Easter"},
        // 2025: Easter on 20 April, so the fixed feasts show.
        {2025, 3, 17, "Feast of Saint Patrick"},
        {2025, 5, 1, "Feast of Saint Joseph the Worker"},
        {2025, 5, 15, "Feast of Saint Isidore the Farmer"},
        {2025, 12, 24, "Christmas Eve"},
        {2025, 12, 25, "Christmas"},
        {2026, 1, 6, "Epiphany"},
        {2026, 3, 3, "March 03"},
        {2026, 11, 30, "November 30"},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(ToUtf8(FeastDayName(Date(entry.year, entry.month, entry.day))), entry.text)
            << entry.year << "-" << entry.month << "-" << entry.day;
    // Asked again for the day before, the answer follows the date (not the last one kept).
    EXPECT_EQ(ToUtf8(FeastDayName(Date(2025, 12, 25))), "Christmas");
    EXPECT_EQ(ToUtf8(FeastDayName(Date(2025, 12, 24))), "Christmas Eve");
}

TEST(LocalTimeTextsTest, TheClockHasTwelveHoursWithLeadingZeros)
{
    EXPECT_EQ(ToUtf8(FormatClockTime(Date(2026, 3, 3, 19, 5))), "07:05 PM");
    EXPECT_EQ(ToUtf8(FormatClockTime(Date(2026, 3, 3, 0, 30))), "12:30 AM");
    EXPECT_EQ(ToUtf8(FormatClockTime(Date(2026, 3, 3, 12, 0))), "12:00 PM");
    EXPECT_EQ(ToUtf8(FormatLocalTime("%B %d, %Y", Date(2026, 7, 4))), "July 04, 2026");
    // Now: eight characters, AM or PM.
    const std::u16string now = FormatClockTime();
    ASSERT_EQ(now.size(), 8u);
    EXPECT_TRUE(now.ends_with(u"AM") || now.ends_with(u"PM"));
}

} // namespace
} // namespace Corvanth
