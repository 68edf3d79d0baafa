#pragma once
// A point in floats; the corners of a quad are four of them (top-left, top-right, bottom-left,
// bottom-right). A plain value; any thread.

namespace Corvanth
{

struct PointF
{
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const PointF&) const = default;
};

} // namespace Corvanth
