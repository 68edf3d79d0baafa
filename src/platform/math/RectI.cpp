/*
 * Forms the union of two integer rectangles by joining their horizontal and vertical spans
 * independently.
 */
#include "RectI.h"

#include "AxisJoin.h"

namespace Corvanth
{

RectI RectI::Union(const RectI& a, const RectI& b)
{
    RectI result;
    JoinAxis(a.left, a.right, b.left, b.right, result.left, result.right);
    JoinAxis(a.top, a.bottom, b.top, b.bottom, result.top, result.bottom);
    return result;
}

} // namespace Corvanth
