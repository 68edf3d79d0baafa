/*
 * Joins two integer rectangles into one that spans both, working on each axis alone so that an
 * extent empty on one axis still counts on the other.
 */
#include "platform/RectI.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

void JoinAxis(std::int32_t aStart, std::int32_t aEnd, std::int32_t bStart, std::int32_t bEnd,
              std::int32_t& start, std::int32_t& end)
{
    // When both extents are empty, a wins: 5..5 joined with 9..9 gives 5..5.
    if (bStart == bEnd)
    {
        start = aStart;
        end = aEnd;
    }
    else if (aStart == aEnd)
    {
        start = bStart;
        end = bEnd;
    }
    else
    {
        start = std::min(aStart, bStart);
        end = std::max(aEnd, bEnd);
    }
}

} // namespace

RectI RectI::Union(const RectI& a, const RectI& b)
{
    RectI result;
    JoinAxis(a.left, a.right, b.left, b.right, result.left, result.right);
    JoinAxis(a.top, a.bottom, b.top, b.bottom, result.top, result.bottom);
    return result;
}

} // namespace Corvanth
