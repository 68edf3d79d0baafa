/*
 * Works out the window size, colour depth and fullscreen flag from stored values, the desktop size
 * and option flags, and a whole-number GUI scale from a size. In DecideDisplay later rules
 * override earlier ones: stored size, fullscreen, windowed, safe, then the minimums.
 */
#include "DisplayChoice.h"

#include "ClientConstants.h"

namespace Corvanth
{

DisplayChoice DecideDisplay(const DisplayRequest& request, const ResolutionList& sizes)
{
    DisplayChoice choice;
    choice.width = request.storedWidth;
    choice.height = request.storedHeight;
    choice.depth = request.storedDepth <= 0 ? 32 : request.storedDepth;
    // A stored size as large as the desktop (compared unsigned) means fullscreen, as does none.
    if (static_cast<std::uint32_t>(choice.width) >= static_cast<std::uint32_t>(request.desktop.GetWidth()) &&
        static_cast<std::uint32_t>(choice.height) >= static_cast<std::uint32_t>(request.desktop.GetHeight()))
    {
        choice.width = 0;
        choice.height = 0;
        choice.fullscreen = true;
    }
    else if (choice.width <= 0 || choice.height <= 0)
        choice.fullscreen = true;
    if (request.fullscreenOption)
        choice.fullscreen = true;
    if (request.windowedOption)
        choice.fullscreen = false;
    // Fullscreen takes the list's default size, not the stored one. The safe option takes it too
    // but stays windowed, even against the fullscreen option.
    if (request.safeOption || choice.fullscreen)
    {
        const WindowExtent size = sizes.GetDefaultSize();
        choice.width = static_cast<std::int32_t>(size.width);
        choice.height = static_cast<std::int32_t>(size.height);
        choice.depth = 32;
        if (request.safeOption)
            choice.fullscreen = false;
    }
    // One value below its minimum resets all three.
    if (choice.width < kMinimumWindowWidth || choice.height < kMinimumWindowHeight ||
        choice.depth < kMinimumColorDepth)
    {
        choice.width = kMinimumWindowWidth;
        choice.height = kMinimumWindowHeight;
        choice.depth = kMinimumColorDepth;
    }
    return choice;
}

int ComputeGuiScale(std::int32_t width, std::int32_t height)
{
    int scale = 1;
    // For 1920 by 1080, 2 gives 960 by 540 and passes, 3 gives 640 by 360 and fails, so the scale
    // is 2.
    for (int candidate = 2; candidate > 0 && width / candidate >= 799 && height / candidate >= 479;
         ++candidate)
        scale = candidate;
    return scale;
}

} // namespace Corvanth
