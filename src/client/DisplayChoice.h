#pragma once
// How the client's window opens: its size and colour depth and whether it covers the screen,
// decided from the stored size, the command line and the desktop; and the whole-number GUI
// scale of the window that opened. Main thread, at start-up.

#include "ResolutionList.h"

#include <cstdint>

namespace Corvanth
{

struct DisplayRequest
{
    // "Display.Width", "Display.Height", "Display.ColorDepth" (0 when absent).
    std::int32_t storedWidth = 0;
    std::int32_t storedHeight = 0;
    std::int32_t storedDepth = 0;
    bool fullscreenOption = false;
    bool windowedOption = false;
    bool safeOption = false;
    DisplayMode desktop;
};

struct DisplayChoice
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 32;
    bool fullscreen = false;

    bool operator==(const DisplayChoice&) const = default;
};

// The list gives the default size for "safe" and for fullscreen.
DisplayChoice DecideDisplay(const DisplayRequest& request, const ResolutionList& sizes);

// The largest s >= 1 with width / s >= 799 and height / s >= 479 (so 1598 x 958 gets 2).
int ComputeGuiScale(std::int32_t width, std::int32_t height);

} // namespace Corvanth
