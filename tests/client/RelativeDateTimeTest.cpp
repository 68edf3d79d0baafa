#include "client/RelativeDateTime.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace Corvanth
{
namespace
{

// Pins the local time zone for the test's duration.
class PinnedZone
{
public:
    explicit PinnedZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

// A local moment in the pinned zone as Unix time.
std::int64_t Local(int year, int month, int day, int hour, int minute)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&time));
}

TEST(RelativeDateTimeTest, TheFormatFollowsHowLongAgoTheMomentWas)
{
    const PinnedZone zone("Europe/Amsterdam");
    // Wednesday, 4 March 2026, 22:00.
    const std::int64_t now = Local(2026, 3, 4, 22, 0);
    struct Case
    {
        std::int64_t moment;
        bool full;
        const char16_t* text;
    };
    const Case cases[] = {
        {Local(2026, 3, 4, 21, 5), false, u"09:05 PM"},
        {Local(2026, 3, 4, 0, 30), false, u"12:30 AM"},
        {Local(2026, 3, 2, 21, 5), false, u"Monday"},
        {Local(2026, 3, 1, 21, 5), false, u"March 01"},
        {Local(2026, 1, 3, 9, 0), false, u"January 03"},
        {Local(2025, 12, 31, 23, 59), false, u"December, 2025"},
        {Local(2026, 3, 2, 21, 5), true, u"Monday, March 02, 2026, 09:05 PM"},
        {Local(1999, 7, 9, 8, 7), true, u"Friday, July 09, 1999, 08:07 AM"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(FormatRelativeDateTime(test.moment, test.full, now), test.text) << test.moment;
}

TEST(RelativeDateTimeTest, WeeksAreComparedWithTheirIsoYear)
{
    const PinnedZone zone("UTC");
    // Thursday 1 January 2026 and Saturday 3 January 2026 share ISO week 1.
    EXPECT_EQ(FormatRelativeDateTime(Local(2026, 1, 1, 12, 0), false, Local(2026, 1, 3, 12, 0)), u"Thursday");
    // Monday of a new week: yesterday is shown with its month and day.
    EXPECT_EQ(FormatRelativeDateTime(Local(2026, 3, 8, 12, 0), false, Local(2026, 3, 9, 12, 0)), u"March 08");
    // Saturday 1 January 2022 lies in week 52 of 2021, Friday 30 December 2022 in week 52 of 2022:
    // the same number, yet not the same week.
    EXPECT_EQ(FormatRelativeDateTime(Local(2022, 1, 1, 12, 0), false, Local(2022, 12, 30, 12, 0)), u"January 01");
}

TEST(RelativeDateTimeTest, TimestampsAreReadAsUtcAndOldOrBadOnesRaise)
{
    const PinnedZone zone("UTC");
    EXPECT_EQ(FormatTimestamp("2026-03-01 18:30:00", true), u"Sunday, March 01, 2026, 06:30 PM");
    EXPECT_EQ(FormatTimestamp("2026-03-01 18:30:59.75", true), u"Sunday, March 01, 2026, 06:30 PM");
    try
    {
        FormatTimestamp("1969-12-31 23:59:59", false);
        ADD_FAILURE() << "no error";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "Cannot convert dates prior to Jan 1, 1970");
    }
    EXPECT_THROW(FormatRelativeDateTime(-1, false), std::out_of_range);
    for (const char* bad : {"", "2026-03-01", "2026-13-01 00:00:00", "2026-03-01 18:30:00 extra", "yesterday"})
        EXPECT_THROW(FormatTimestamp(bad, false), std::invalid_argument) << bad;
}

} // namespace
} // namespace Corvanth
