/*
 * Brings the different ways to name a destination, rectangles or points in integers or floats,
 * down to the virtual Draw and Fill, which take a Quad. Integer overloads convert and forward to
 * the float ones, so a subclass has only the float forms to implement. HitTest works without
 * drawing: it maps the test rectangle back through the destination into the image and asks the
 * image about those pixels.
 */
#include "RenderOperation.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "BlitManager.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{
namespace
{

// Returns the pointer so that the check can sit inside the call that uses the image.
Image* CheckImage(Image* image)
{
    if (image == nullptr)
        throw NullPointerException("image");
    return image;
}

// Keeps the corner order, index for index. Coordinates beyond 16777216 in magnitude may be
// rounded, as a float holds 24 significant bits.
Quad QuadFromPoints(const QuadI& points)
{
    Quad quad;
    for (std::size_t i = 0; i < 4; ++i)
        quad[i] = PointF{static_cast<float>(points[i].x), static_cast<float>(points[i].y)};
    return quad;
}

} // namespace

// The order runs row by row, not around the edge: left 10, top 20, right 30, bottom 60 gives (10,
// 20), (30, 20), (10, 60), (30, 60).
Quad RenderOperation::QuadFromRect(const RectF& rect)
{
    return Quad{PointF{rect.left, rect.top}, PointF{rect.right, rect.top}, PointF{rect.left, rect.bottom},
                PointF{rect.right, rect.bottom}};
}

bool RenderOperation::HitTest(Image* image, const RectF& destRect, const RectF& sourceRect,
                              const RectF& testRect)
{
    CheckImage(image);
    // An empty or reversed destination shows nothing to hit, and the divisions below need a size
    // above zero.
    if (destRect.Width() <= 0.0f || destRect.Height() <= 0.0f)
        return false;
    // The test rectangle in the image's logical pixels, kept inside the drawn part.
    const float xScale = sourceRect.Width() / destRect.Width();
    const float yScale = sourceRect.Height() / destRect.Height();
    const Image::InnerRectangle& inner = image->GetInnerRectangle();
    const float left =
        std::max({sourceRect.left + (testRect.left - destRect.left) * xScale, sourceRect.left, inner.x1});
    const float right =
        std::min({sourceRect.left + (testRect.right - destRect.left) * xScale, sourceRect.right, inner.x2});
    const float top =
        std::max({sourceRect.top + (testRect.top - destRect.top) * yScale, sourceRect.top, inner.y1});
    const float bottom =
        std::min({sourceRect.top + (testRect.bottom - destRect.top) * yScale, sourceRect.bottom, inner.y2});
    // Equal edges pass the first two tests, so a test rectangle of no size can still hit. The
    // other four turn away one that only touches the inner rectangle from outside, such as right
    // at 0 where inner.x1 is 0.
    if (right < left || bottom < top || right <= inner.x1 || bottom <= inner.y1 || left >= inner.x2 ||
        top >= inner.y2)
        return false;
    // In buffer pixels, at least one pixel wide and high.
    const float zoom = static_cast<float>(image->GetZoom());
    // Rounds outwards, so partly covered pixels count. With a destination 100 wide, a source 50
    // wide, both starting at 0, and zoom 2, a test from 20 to 40 becomes 10 to 20 and then buffer
    // pixels 20 to 40, plus the origin. If left and right are both 10 at zoom 1, x2 is raised from
    // 10 to 11.
    const auto x = static_cast<std::int32_t>(std::floor(left * zoom)) + image->GetOriginX();
    const auto y = static_cast<std::int32_t>(std::floor(top * zoom)) + image->GetOriginY();
    const auto x2 = std::max(static_cast<std::int32_t>(std::ceil(right * zoom)) + image->GetOriginX(), x + 1);
    const auto y2 =
        std::max(static_cast<std::int32_t>(std::ceil(bottom * zoom)) + image->GetOriginY(), y + 1);
    return image->HitTest(x, y, x2 - x, y2 - y);
}

void RenderOperation::DrawRect(Image* image, const RectF& destRect, const RectF& sourceRect)
{
    Draw(CheckImage(image), QuadFromRect(destRect), sourceRect, 0);
}

void RenderOperation::DrawRect(Image* image, const RectI& destRect, const RectI& sourceRect)
{
    DrawRect(image, RectF::FromRectI(destRect), RectF::FromRectI(sourceRect));
}

void RenderOperation::DrawPoints(Image* image, const QuadI& points, const RectF& sourceRect,
                                 std::uint32_t depth)
{
    Draw(CheckImage(image), QuadFromPoints(points), sourceRect, depth);
}

void RenderOperation::FillRect(Color color, const RectF& rect, std::uint32_t depth, int colorMode)
{
    Fill(color, QuadFromRect(rect), depth, colorMode);
}

void RenderOperation::FillRect(Color color, const RectI& rect, std::uint32_t depth, int colorMode)
{
    FillRect(color, RectF::FromRectI(rect), depth, colorMode);
}

void RenderOperation::FillPoints(Color color, const QuadI& points, std::uint32_t depth, int colorMode)
{
    Fill(color, QuadFromPoints(points), depth, colorMode);
}

bool RenderOperation::HitTest(Image* image, const RectI& destRect, const RectI& sourceRect,
                              const RectI& testRect)
{
    // Goes to the virtual float version, so a subclass that overrides it also answers integer
    // tests.
    return HitTest(CheckImage(image), RectF::FromRectI(destRect), RectF::FromRectI(sourceRect),
                   RectF::FromRectI(testRect));
}

// A subclass with collectable references of its own has to call this from its override, or the
// manager goes unreported.
void RenderOperation::Trace()
{
    GC::AddRoot(m_manager);
}

} // namespace Corvanth
