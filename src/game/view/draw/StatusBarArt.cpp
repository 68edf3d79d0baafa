/*
 * Draws a vertical status bar from rows of two images, the bar's own art for the filled part and
 * the empty art for the rest. Draw loads the art when first needed, picks the pair for the kind
 * and size, and hands row ranges to DrawRows for the bottom cap, the top cap and the middles. Cap
 * rows keep their height while the middles stretch. A null slot in the shared image array means
 * that its parts are skipped.
 */
#include "StatusBarArt.h"

#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/image/Image.h"
#include "platform/math/Matrix4.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace Corvanth
{

const std::array<std::string, 8> StatusBarArt::kPaths = {
    "Art/Status Bars/Empty@4x.pngp",  "Art/Status Bars/Empty (small)@4x.pngp",
    "Art/Status Bars/Health@4x.pngp", "Art/Status Bars/Health (small)@4x.pngp",
    "Art/Status Bars/Mana@4x.pngp",   "Art/Status Bars/Mana (small)@4x.pngp",
    "Art/Status Bars/Energy@4x.pngp", "Art/Status Bars/Energy (small)@4x.pngp",
};

namespace
{

// Rows [first, last) of the image stretched over the destination rows [top, bottom).
void DrawRows(Painter& painter, Image* image, RenderOperation* blitter, const RectF& rectangle, float top,
              float bottom, std::int32_t first, std::int32_t last)
{
    // Empty ranges are normal here: Draw passes them whenever a cap or the middle belongs wholly
    // to one image.
    if (!image || !(bottom > top) || last <= first)
        return;
    const float width = static_cast<float>(image->GetWidth());
    painter.DrawImageClipped(image, blitter, RectF{rectangle.left, rectangle.right, top, bottom},
                             RectF{0.0f, width, static_cast<float>(first), static_cast<float>(last)}, 0);
}

} // namespace

void StatusBarArt::Load(GuiManager& gui)
{
    // Set before the loop, so an image that fails is not asked for again on the next Draw.
    m_loaded = true;
    for (std::size_t index = 0; index < kPaths.size(); ++index)
    {
        try
        {
            m_images[index] = gui.GetImage(kPaths[index]);
        }
        catch (const std::exception& error)
        {
            // Loaded once per view: the bar is drawn without it from now on.
            std::cerr << kPaths[index] << ": " << error.what() << '\n';
            m_images[index] = nullptr;
        }
    }
}

void StatusBarArt::Draw(GuiManager& gui, Painter& painter, std::int32_t kind, float fraction,
                        const RectF& rectangle, bool small)
{
    // A height of 7 leaves at least one row between the two caps, which also keeps the bounds of
    // the split's clamp in order.
    if (rectangle.right - rectangle.left <= 2.0f || rectangle.bottom - rectangle.top < 7.0f)
        return;
    if (!m_loaded)
        Load(gui);
    Matrix4 seventy{};
    seventy[0] = seventy[5] = seventy[10] = seventy[15] = 0.7f;
    RenderOperation* blitter = gui.GetBlitter(seventy);

    // Kind 2 and small give 2 * 2 + 1 = 5, the small mana art. A kind outside 1..3 becomes the
    // nearest one, so the index stays within 2..7.
    const std::size_t barIndex = static_cast<std::size_t>(std::clamp(kind, 1, 3)) * 2 + (small ? 1 : 0);
    Image* bar = m_images[barIndex];
    Image* empty = m_images[small ? 1 : 0];
    const float top = rectangle.top;
    const float bottom = rectangle.bottom;
    const float height = bottom - top;
    // Clamped again after snapping, so that the filled and unfilled parts both stay within
    // 0..height.
    const float filled = std::clamp(gui.GetDpiScale().SnapValue(height * std::clamp(fraction, 0.0f, 1.0f)), 0.0f, height);
    const float unfilled = height - filled;
    const auto cap = static_cast<float>(kCap);
    const std::int32_t barHeight = bar ? bar->GetHeight() : 0;
    const std::int32_t emptyHeight = empty ? empty->GetHeight() : 0;

    // Bottom cap: the bar's last rows, the empty art's bottom-cap rows above them.
    const float a = std::min(filled, cap);
    // With 1 pixel filled, a is 1: the bar's last row goes to the bottom and the empty art's cap
    // supplies the two rows above it.
    DrawRows(painter, bar, blitter, rectangle, bottom - a, bottom, barHeight - static_cast<std::int32_t>(a), barHeight);
    DrawRows(painter, empty, blitter, rectangle, bottom - cap, bottom - a, emptyHeight - kCap,
             emptyHeight - static_cast<std::int32_t>(a));
    // Top cap: the empty art's first rows, the bar's top-cap rows below them.
    const float b = std::min(unfilled, cap);
    DrawRows(painter, empty, blitter, rectangle, top, top + b, 0, static_cast<std::int32_t>(b));
    DrawRows(painter, bar, blitter, rectangle, top + b, top + cap, static_cast<std::int32_t>(b), kCap);
    // Middles, kept off the caps so that no pixel is drawn twice.
    const float split = std::clamp(top + unfilled, top + cap, bottom - cap);
    DrawRows(painter, empty, blitter, rectangle, top + cap, split, kCap, emptyHeight - kCap);
    DrawRows(painter, bar, blitter, rectangle, split, bottom - cap, kCap, barHeight - kCap);
}

void StatusBarArt::Trace()
{
    for (Image* image : m_images)
        GC::AddRoot(image);
}

} // namespace Corvanth
