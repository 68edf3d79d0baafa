#include "LoginMusic.h"

namespace Corvanth
{

// Maps a month and day to the path of a music file, testing the single days and the range before
// the usual theme.
std::string ChooseLoginMusic(int month, int day)
{
    if (month == 12 && day == 25)
        return "MusDir/m22.mid";
    // Christmas Day has already returned, so December means the 24th and the 26th to 31st here.
    if ((month == 12 && day >= 24) || (month == 1 && day <= 5))
        return "MusDir/m23.mid";
    if (month == 1 && day == 6)
        return "MusDir/m24.mid";
    return "MusDir/m6.mid";
}

std::string ChooseLoginMusic(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    return ChooseLoginMusic(local.tm_mon + 1, local.tm_mday);
}

} // namespace Corvanth
