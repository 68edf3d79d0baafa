#pragma once
// The few window sizes the settings menu offers for the desktop: (0, 0) for fullscreen, then up
// to four sizes strictly smaller than the desktop that it can show, the common sizes of its own
// aspect ratio first; the first of those is the default size. Main thread.

#include "platform/window/DisplayMode.h"

#include <compare>
#include <cstdint>
#include <set>

namespace Corvanth
{

// A window size ordered by width, then height, both unsigned.
struct WindowExtent
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    auto operator<=>(const WindowExtent&) const = default;
};

class ResolutionList
{
public:
    static constexpr std::size_t kMaximumSizes = 5;

    // The list for SdlDriver's desktop and modes.
    ResolutionList();
    ResolutionList(const DisplayMode& desktop, const std::set<DisplayMode>& modes);

    // False unless the size is smaller than the desktop both ways, is an available mode and the
    // list still has room.
    bool TryAdd(std::uint32_t width, std::uint32_t height);
    WindowExtent GetDefaultSize() const { return m_defaultSize; }
    const std::set<WindowExtent>& GetSizes() const { return m_sizes; }

private:
    void Fill();

    WindowExtent m_desktop;
    std::set<WindowExtent> m_modes;
    std::set<WindowExtent> m_sizes;
    WindowExtent m_defaultSize{800, 600};
};

} // namespace Corvanth
