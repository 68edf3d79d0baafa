#pragma once
// A 2-component float vector (pointer positions and layout offsets). A plain value; any thread.

namespace Corvanth
{

struct Vector2f
{
    float x = 0.0f;
    float y = 0.0f;

    // a - b, formed as a + (-b).
    static Vector2f Subtract(const Vector2f& a, const Vector2f& b);

    bool operator==(const Vector2f&) const = default;
};

} // namespace Corvanth
