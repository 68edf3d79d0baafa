/*
 * Scales planes by dividing all four values alike, which for a positive divisor keeps both the
 * surface and its positive side.
 */
#include "Plane.h"

#include "FloatSum.h"

#include <cmath>

namespace Corvanth
{

Plane Plane::Divide(const Plane& plane, float s)
{
    return Plane{plane.d / s, plane.nx / s, plane.ny / s, plane.nz / s};
}

Plane Plane::Normalize(const Plane& plane)
{
    // Only the normal sets the length: d = 10 with normal (0, 0, 2) becomes d = 5 with normal (0,
    // 0, 1).
    const float length = std::sqrt(Dot3(plane.nx, plane.nx, plane.ny, plane.ny, plane.nz, plane.nz));
    return Divide(plane, length);
}

} // namespace Corvanth
