#pragma once
// Four spacings around a box, stored top, right, bottom, left as layout texts write them: an
// element's margin and padding. A plain value; any thread.

namespace Corvanth
{

struct Thickness
{
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;

    float Horizontal() const { return right + left; }
    float Vertical() const { return top + bottom; }

    bool operator==(const Thickness&) const = default;
};

} // namespace Corvanth
