#pragma once
// A plane as d, nx, ny, nz: f(p) = d + nx·px + ny·py + nz·pz, positive side where f(p) > 0.
// A plain value; any thread.

namespace Corvanth
{

struct Plane
{
    float d = 0.0f;
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 0.0f;

    static Plane Divide(const Plane& plane, float s);
    // All four values divided by sqrt((nx·nx + ny·ny) + nz·nz).
    static Plane Normalize(const Plane& plane);

    bool operator==(const Plane&) const = default;
};

} // namespace Corvanth
