#pragma once
// The music of the login screen, chosen by the local calendar date: Christmas, the days around
// it up to 5 January, Epiphany, and the usual theme on every other day.

#include <ctime>
#include <string>

namespace Corvanth
{

// month 1 to 12, day 1 to 31.
std::string ChooseLoginMusic(int month, int day);
// The local date of the moment.
std::string ChooseLoginMusic(std::time_t now);

} // namespace Corvanth
