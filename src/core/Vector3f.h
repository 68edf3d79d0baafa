#pragma once
// A 3-component float vector (positions and directions of the game view, windows and network).
// A plain value; any thread.

namespace Corvanth
{

struct Vector3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Each component rounded half away from zero.
    static Vector3f Round(const Vector3f& vector);

    bool operator==(const Vector3f&) const = default;
};

} // namespace Corvanth
