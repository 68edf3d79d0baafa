/*
 * Builds the four side planes of a clip volume and sorts boxes, points and rays against planes.
 * The tests all evaluate f(p) through PlaneFunction and compare with kPlaneEpsilon, so a value
 * within that tolerance counts as touching. Extracted planes have their positive side outside,
 * which is why 2 means outside for a box.
 */
#include "Frustum.h"

#include "FloatSum.h"
#include "VectorMath.h"

#include <cmath>

namespace Corvanth
{

namespace
{

// d + ((nx·x + ny·y) + nz·z).
float PlaneFunction(const Plane& plane, float x, float y, float z)
{
    return plane.d + Dot3(plane.nx, x, plane.ny, y, plane.nz, z);
}

struct Vector4
{
    float x, y, z, w;
};

Plane PlaneFrom(const Vector4& p)
{
    // The fourth component is the constant term and becomes d. Normalising makes f(p) a distance,
    // so the tolerance means the same for each plane.
    return Plane::Normalize(Plane{p.w, p.x, p.y, p.z});
}

} // namespace

void ExtractFrustumPlanes(std::vector<Plane>& planes, const Matrix4& a, const Matrix4& b)
{
    Matrix4 clip;
    // Matrix4Multiply gives its second operand times its first, so passing b, a yields a·b.
    Matrix4Multiply(clip, b, a);
    // Columns are stored one after another, so a row is read with a stride of 4.
    auto row = [&clip](int j) { return Vector4{clip[j], clip[4 + j], clip[8 + j], clip[12 + j]}; };
    const Vector4 v0 = row(0);
    const Vector4 v1 = row(1);
    const Vector4 v3 = row(3);
    planes.resize(4);
    // A point is inside when -w <= x <= w and -w <= y <= w in clip space; each plane is the
    // negated condition. With an identity product, planes[0] is d = -1, nx = -1, so f = -1 - x is
    // positive where x < -1.
    planes[0] = PlaneFrom(Vector4{-(v3.x + v0.x), -(v3.y + v0.y), -(v3.z + v0.z), -(v3.w + v0.w)});
    planes[1] = PlaneFrom(Vector4{v0.x - v3.x, v0.y - v3.y, v0.z - v3.z, v0.w - v3.w});
    planes[2] = PlaneFrom(Vector4{v1.x - v3.x, v1.y - v3.y, v1.z - v3.z, v1.w - v3.w});
    planes[3] = PlaneFrom(Vector4{-(v3.x + v1.x), -(v3.y + v1.y), -(v3.z + v1.z), -(v3.w + v1.w)});
}

int ClassifyBoxAgainstPlane(const Plane& plane, const Box& box)
{
    // The normal's signs pick the corner where f is least; if even that one is outside, the whole
    // box is.
    const bool xUp = plane.nx >= 0.0f;
    const bool yUp = plane.ny >= 0.0f;
    const bool zUp = plane.nz >= 0.0f;
    const float near =
        PlaneFunction(plane, xUp ? box.minX : box.maxX, yUp ? box.minY : box.maxY, zUp ? box.minZ : box.maxZ);
    if (near > kPlaneEpsilon)
        return 2;
    // The opposite corner has the greatest f, so a value below the tolerance puts the whole box
    // inside.
    const float far =
        PlaneFunction(plane, xUp ? box.maxX : box.minX, yUp ? box.maxY : box.minY, zUp ? box.maxZ : box.minZ);
    return far >= -kPlaneEpsilon ? 1 : 0;
}

int ClassifyBoxAgainstPlanes(const std::vector<Plane>& planes, const Box& box)
{
    int result = 0;
    for (const Plane& plane : planes)
    {
        const int side = ClassifyBoxAgainstPlane(plane, box);
        // One plane with the box outside settles the answer. A crossing does not, because a later
        // plane may still reject the box.
        if (side == 2)
            return 2;
        if (side == 1)
            result = 1;
    }
    return result;
}

int ClassifyPointAgainstPlane(const Plane& plane, const Vector3f& point, float& value)
{
    value = PlaneFunction(plane, point.x, point.y, point.z);
    if (value > kPlaneEpsilon)
        return 2;
    if (value < -kPlaneEpsilon)
        return 0;
    return 1;
}

int ClassifyPointAgainstPlane(const Plane& plane, const Vector3f& point)
{
    float value = 0.0f;
    return ClassifyPointAgainstPlane(plane, point, value);
}

RayHit IntersectRayPlane(const Plane& plane, const Vector3f& origin, const Vector3f& direction)
{
    const float distance = PlaneFunction(plane, origin.x, origin.y, origin.z);
    // Tested before the parallel case, so a ray running within the plane is a hit at 0.
    if (std::fabs(distance) <= kPlaneEpsilon)
        return RayHit{true, 0.0f};
    // Solves distance + t·(n·direction) = 0. With d = -5, nx = 1, origin 0 and direction x = 2,
    // distance is -5 and the denominator -2, so t = 2.5.
    const float denominator = -Dot3(plane.nx, direction.x, plane.ny, direction.y, plane.nz, direction.z);
    if (std::fabs(denominator) <= kPlaneEpsilon)
        return RayHit{false, 0.0f};
    return RayHit{true, distance / denominator};
}

} // namespace Corvanth
