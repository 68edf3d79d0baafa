/*
 * Builds the set of window sizes that fit a desktop. The constructor stores the desktop and the
 * available modes, then Fill offers sizes to TryAdd in order of preference: those of the desktop's
 * aspect ratio, the common 4:3 ones, then any other mode. The order decides which sizes get the
 * few places, while the finished set is sorted by width and height.
 */
#include "ResolutionList.h"

#include "platform/window/SdlDriver.h"

#include <cmath>
#include <vector>

namespace Corvanth
{
namespace
{

struct AspectRow
{
    double ratio;
    std::vector<WindowExtent> sizes;
};

const std::vector<AspectRow>& AspectRows()
{
    static const std::vector<AspectRow> rows = {
        {16.0 / 9.0, {{1280, 720}, {1600, 900}, {1920, 1080}}},
        {1.6, {{1280, 800}, {1440, 900}, {1680, 1050}}},
        {64.0 / 27.0, {{2560, 1080}, {3440, 1440}}},
        {43.0 / 18.0, {{2752, 1152}, {3440, 1440}}},
        {2.4, {{2304, 960}, {2880, 1200}, {3840, 1600}}},
    };
    return rows;
}

WindowExtent ExtentOf(const DisplayMode& mode)
{
    return {static_cast<std::uint32_t>(mode.GetWidth()), static_cast<std::uint32_t>(mode.GetHeight())};
}

} // namespace

ResolutionList::ResolutionList() : ResolutionList(SdlDriver::GetDesktopMode(), SdlDriver::GetAvailableModes())
{
}

ResolutionList::ResolutionList(const DisplayMode& desktop, const std::set<DisplayMode>& modes)
    : m_desktop(ExtentOf(desktop))
{
    // Modes of equal size become one entry. This must come before Fill, since TryAdd accepts only
    // sizes found here.
    for (const DisplayMode& mode : modes)
        m_modes.insert(ExtentOf(mode));
    Fill();
}

void ResolutionList::Fill()
{
    // (0, 0) stands for fullscreen and is always offered.
    m_sizes.insert({0, 0});
    if (m_desktop.width > 0 && m_desktop.height > 0)
    {
        // The ratio is compared in single precision, as the desktop's own ratio is kept.
        const float aspect = static_cast<float>(static_cast<double>(m_desktop.width) / m_desktop.height);
        const double tolerance = static_cast<double>(0.001f);
        for (const AspectRow& row : AspectRows())
        {
            // The tolerance lets near ratios in: 1366 x 768 is 1.7786 against 1.7778 for 16:9, a
            // difference of about 0.0009, and so takes that row.
            if (std::fabs(static_cast<double>(aspect) - row.ratio) >= tolerance)
                continue;
            // Only the first size of the row can become the default; if it is refused, 800 x 600
            // stays even when a later one is added.
            for (std::size_t i = 0; i < row.sizes.size(); ++i)
                if (TryAdd(row.sizes[i].width, row.sizes[i].height) && i == 0)
                    m_defaultSize = row.sizes[0];
        }
    }
    for (const WindowExtent& size : {WindowExtent{800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}})
        TryAdd(size.width, size.height);
    // The set is in ascending order, so places still free go to the smallest modes first.
    for (const WindowExtent& mode : m_modes)
        TryAdd(mode.width, mode.height);
}

bool ResolutionList::TryAdd(std::uint32_t width, std::uint32_t height)
{
    // With a desktop of 0 x 0 each size is refused here, and only the fullscreen entry remains.
    if (width >= m_desktop.width || height >= m_desktop.height)
        return false;
    // The fullscreen entry counts towards the maximum of five, which leaves four real sizes.
    if (!m_modes.contains({width, height}) || m_sizes.size() >= kMaximumSizes)
        return false;
    m_sizes.insert({width, height});
    return true;
}

} // namespace Corvanth
