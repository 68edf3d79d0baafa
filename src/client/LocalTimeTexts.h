#pragma once
// The real-world date and clock texts of the main menu: the name of the day's feast (else the
// date) and the twelve-hour clock, in English whatever the player's locale. Main thread (the feast
// of the last day asked is kept).

#include <ctime>
#include <string>
#include <string_view>

namespace Corvanth
{

// The local date and time of now, to the second, through the strftime-style format.
std::u16string FormatLocalTime(std::string_view format);
std::u16string FormatLocalTime(std::string_view format, const std::tm& local);

// "07:05 PM".
std::u16string FormatClockTime();
std::u16string FormatClockTime(const std::tm& local);

// "Christmas", "Good Friday", "Feast of Saint Patrick", ... or else the date as "March 03". Only
// the date fields of local are read.
std::u16string FeastDayName();
std::u16string FeastDayName(const std::tm& local);

} // namespace Corvanth
