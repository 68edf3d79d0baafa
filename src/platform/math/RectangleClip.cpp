/*
 * Cuts a destination rectangle to a clip and moves the source in proportion, so what stays visible
 * keeps its texture mapping. Both entry points clip through IntersectRectangle and then turn each
 * edge's shift into a shift of the source. MapRectangleClip works on copies until it has
 * succeeded, while ClipQuadToRectangle changes its arguments as it goes.
 */
#include "RectangleClip.h"

#include "Quad.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

// The painter's intersection rule: a range that misses the clip comes out empty with its high
// end equal to its low end, never inverted.
void IntersectRange(float clipLow, float clipHigh, float& low, float& high)
{
    low = std::max(clipLow, low);
    // Uses the low end just raised, so the order matters. Clip 0 to 10 with range 12 to 20 gives
    // low 12, then high max(12, 10) = 12, which is empty.
    high = std::max(low, std::min(clipHigh, high));
}

// True when the intersection left something on both axes.
bool IntersectRectangle(const RectF& clip, RectF& rectangle)
{
    IntersectRange(clip.left, clip.right, rectangle.left, rectangle.right);
    IntersectRange(clip.top, clip.bottom, rectangle.top, rectangle.bottom);
    return rectangle.left != rectangle.right && rectangle.top != rectangle.bottom;
}

PointF Along(PointF from, PointF to, float fraction)
{
    // Yields an offset along the edge, not a point on it; a negative fraction points back towards
    // the start.
    return PointF{(to.x - from.x) * fraction, (to.y - from.y) * fraction};
}

void Add(PointF& point, PointF step)
{
    point.x += step.x;
    point.y += step.y;
}

bool HasExtent(const QuadF& quad)
{
    // One edge of each pair is enough, so a slanted quad passes. The comparison is strict, so a
    // quad mirrored on an axis has no extent there.
    bool hasWidth = quad.topLeft.x < quad.topRight.x || quad.bottomLeft.x < quad.bottomRight.x;
    bool hasHeight = quad.topLeft.y < quad.bottomLeft.y || quad.topRight.y < quad.bottomRight.y;
    return hasWidth && hasHeight;
}

} // namespace

bool MapRectangleClip(RectF& target, RectF& source, const RectF& clip)
{
    if (source.IsEmpty() || target.IsEmpty())
        return false;
    RectF clipped = target;
    if (!IntersectRectangle(clip, clipped))
        return false;
    // An inverted target has already failed the intersection, so both divisors are above 0. An
    // inverted source gets scale 0 and keeps its edges on that axis.
    float scaleX = std::max(source.Width(), 0.0f) / std::max(target.Width(), 0.0f);
    float scaleY = std::max(source.Height(), 0.0f) / std::max(target.Height(), 0.0f);
    // With target 0 to 100, source 0 to 50 and a clip starting at 20, the scale is 0.5 and the
    // source's left edge moves to 10.
    RectF moved{source.left + (clipped.left - target.left) * scaleX,
                source.right + (clipped.right - target.right) * scaleX,
                source.top + (clipped.top - target.top) * scaleY,
                source.bottom + (clipped.bottom - target.bottom) * scaleY};
    // Tested before anything is written back, so a failure leaves the caller's rectangles alone.
    if (moved.IsEmpty())
        return false;
    target = clipped;
    source = moved;
    return true;
}

bool ClipQuadToRectangle(const RectF& clip, QuadF& source, RectF& destination)
{
    if (!HasExtent(source))
        return false;
    const RectF original = destination;
    // The corners change one by one below, so the edge directions must come from this untouched
    // copy.
    const QuadF edges = source;
    if (!IntersectRectangle(clip, destination))
        return false;

    float width = original.right - original.left;
    float height = original.bottom - original.top;
    // Left and top cuts are 0 or more, right and bottom cuts 0 or less. Clipping 0 to 100 down to
    // 25 to 90 gives 0.25 and -0.1. The successful intersection guarantees a width and height
    // above 0.
    float leftCut = (destination.left - original.left) / width;
    float rightCut = (destination.right - original.right) / width;
    float topCut = (destination.top - original.top) / height;
    float bottomCut = (destination.bottom - original.bottom) / height;

    // The order is fixed: each step adds to the corner as the previous one left it.
    Add(source.topLeft, Along(edges.topLeft, edges.topRight, leftCut));
    Add(source.topRight, Along(edges.topLeft, edges.topRight, rightCut));
    Add(source.bottomLeft, Along(edges.bottomLeft, edges.bottomRight, leftCut));
    Add(source.bottomRight, Along(edges.bottomLeft, edges.bottomRight, rightCut));
    // The horizontal cuts are in place; the vertical ones now add to them, so a corner cut on both
    // axes moves by both offsets.
    Add(source.topLeft, Along(edges.topLeft, edges.bottomLeft, topCut));
    Add(source.bottomLeft, Along(edges.topLeft, edges.bottomLeft, bottomCut));
    Add(source.topRight, Along(edges.topRight, edges.bottomRight, topCut));
    Add(source.bottomRight, Along(edges.topRight, edges.bottomRight, bottomCut));
    // Checked again because the cuts can leave the source with no width or height.
    return HasExtent(source);
}

} // namespace Corvanth
