#pragma once
// An integer rectangle as left, right, top, bottom with the origin at the top left; left = right
// or top = bottom is empty. A plain value; any thread.

#include <cstdint>

namespace Corvanth
{

struct RectI
{
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return left == right || top == bottom; }

    // Joins a and b axis by axis; an axis of zero extent never widens the other rectangle.
    static RectI Union(const RectI& a, const RectI& b);

    bool operator==(const RectI&) const = default;
};

} // namespace Corvanth
