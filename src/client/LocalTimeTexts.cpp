/*
 * Turns a local calendar time into the feast, date and clock texts. The overloads without a time
 * take the current one from LocalNow and pass it on to those that do the work. All formatting goes
 * through FormatInC, and the feast name is kept in function statics, so it is worked out again
 * only when the date differs from the last one asked.
 */
#include "LocalTimeTexts.h"

#include "RelativeDateTime.h"
#include "core/Text.h"
#include "world/map/Calendar.h"

#include <array>
#include <stdexcept>

namespace Corvanth
{
namespace
{

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r gives null when the year does not fit the fields of tm.
    if (localtime_r(&now, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    return local;
}

struct MoveableFeastName
{
    // Days from Easter Sunday, negative before it: -2 is Good Friday.
    int offset;
    const char16_t* name;
};

// Tested in this order, before the fixed feasts: Passion Sunday may fall on Saint Patrick's day.
constexpr std::array<MoveableFeastName, 12> kMoveableFeasts{{
    {-46, u"Ash Wednesday"},
    {-14, u"Passion Sunday"},
    {-9, u"Friday of Sorrows"},
    {-8, u"Lazarus Saturday"},
    {-7, u"Palm Sunday"},
    {-6, u"Holy Monday"},
    {-5, u"Holy Tuesday"},
    {-4, u"Holy Wednesday"},
    {-3, u"Holy Thursday"},
    {-2, u"Good Friday"},
    {-1, u"Holy Saturday"},
    {0, u"Easter"},
}};

std::u16string ComputeFeastDayName(const std::tm& local)
{
    if (Calendar::IsChristmas(local))
        return u"Christmas";
    if (Calendar::IsChristmasEve(local))
        return u"Christmas Eve";
    if (Calendar::IsEpiphany(local))
        return u"Epiphany";
    for (const MoveableFeastName& feast : kMoveableFeasts)
        if (Calendar::MoveableFeast(local, feast.offset))
            return feast.name;
    if (Calendar::IsMarch17(local))
        return u"Feast of Saint Patrick";
    if (Calendar::IsMay1(local))
        return u"Feast of Saint Joseph the Worker";
    if (Calendar::IsMay15(local))
        return u"Feast of Saint Isidore the Farmer";
    return FormatLocalTime("%B %d", local);
}

} // namespace

std::u16string FormatLocalTime(std::string_view format, const std::tm& local)
{
    // A string_view need not end in a null character, which strftime needs, hence the copy; it
    // lives until the whole expression is done.
    return FromUtf8(FormatInC(std::string(format).c_str(), local));
}

std::u16string FormatLocalTime(std::string_view format)
{
    return FormatLocalTime(format, LocalNow());
}

std::u16string FormatClockTime(const std::tm& local)
{
    return FormatLocalTime("%I:%M %p", local);
}

std::u16string FormatClockTime()
{
    return FormatClockTime(LocalNow());
}

std::u16string FeastDayName(const std::tm& local)
{
    // The menu asks on every frame; the answer changes only with the date.
    static int cachedYear = -1;
    static int cachedMonth = -1;
    static int cachedDay = -1;
    static std::u16string cachedName;
    // No real date has month or day -1, so the first call computes the name. The time of day is
    // not compared.
    if (local.tm_year != cachedYear || local.tm_mon != cachedMonth || local.tm_mday != cachedDay)
    {
        // The name comes before the key: if computing it throws, the old key stays and the next
        // call tries again.
        cachedName = ComputeFeastDayName(local);
        cachedYear = local.tm_year;
        cachedMonth = local.tm_mon;
        cachedDay = local.tm_mday;
    }
    return cachedName;
}

std::u16string FeastDayName()
{
    return FeastDayName(LocalNow());
}

} // namespace Corvanth
