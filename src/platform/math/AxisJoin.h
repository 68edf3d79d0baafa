#pragma once

#include <algorithm>

namespace Corvanth
{

// Joins two spans of one axis of a rectangle union. An axis whose two ends are equal is empty and
// never widens the other.
template <class T>
void JoinAxis(T aStart, T aEnd, T bStart, T bEnd, T& start, T& end)
{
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

} // namespace Corvanth
