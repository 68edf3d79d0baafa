#pragma once
// A float rectangle as left, right, top, bottom with the origin at the top left; left = right or
// top = bottom is empty. A plain value; any thread.

#include "RectI.h"

namespace Corvanth
{

struct RectF
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;

    static RectF FromRectI(const RectI& rect);
    // Each edge truncated towards zero.
    RectI Truncated() const;
    // Joins a and b axis by axis; an axis of zero extent never widens the other rectangle.
    static RectF Union(const RectF& a, const RectF& b);

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    bool IsEmpty() const { return left == right || top == bottom; }

    bool operator==(const RectF&) const = default;
};

} // namespace Corvanth
