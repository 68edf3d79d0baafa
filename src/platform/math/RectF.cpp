/*
 * Converts rectangles between float and integer edges, and forms unions by joining the horizontal
 * and vertical spans separately.
 */
#include "RectF.h"

#include "AxisJoin.h"

namespace Corvanth
{

RectI RectF::Truncated() const
{
    return RectI{static_cast<std::int32_t>(left), static_cast<std::int32_t>(right),
                 static_cast<std::int32_t>(top), static_cast<std::int32_t>(bottom)};
}

RectF RectF::FromRectI(const RectI& rect)
{
    return RectF{static_cast<float>(rect.left), static_cast<float>(rect.right), static_cast<float>(rect.top),
                 static_cast<float>(rect.bottom)};
}

RectF RectF::Union(const RectF& a, const RectF& b)
{
    RectF result;
    // Emptiness is judged per axis: a rectangle with width but no height still widens the result
    // horizontally. Joining 0 to 10 with 5 to 5 leaves 0 to 10.
    JoinAxis(a.left, a.right, b.left, b.right, result.left, result.right);
    JoinAxis(a.top, a.bottom, b.top, b.bottom, result.top, result.bottom);
    return result;
}

} // namespace Corvanth
