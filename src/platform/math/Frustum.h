#pragma once
// The side planes of a clip volume, and boxes, points and rays tested against planes (the map
// view's culling and picking). Pure functions; any thread.

#include "core/Vector3f.h"
#include "Box.h"
#include "Matrix4.h"
#include "Plane.h"

#include <vector>

namespace Corvanth
{

struct RayHit
{
    bool hit = false;
    float t = 0.0f;
};

// Replaces the list by the four normalised side planes of the clip volume of the product a·b
// (projection times model-view), with their positive side outside; no near and far planes.
void ExtractFrustumPlanes(std::vector<Plane>& planes, const Matrix4& a, const Matrix4& b);

// 2 when the box lies wholly outside some plane, 1 when it touches or crosses one, 0 when it is
// inside them all (and for no planes).
int ClassifyBoxAgainstPlanes(const std::vector<Plane>& planes, const Box& box);
int ClassifyBoxAgainstPlane(const Plane& plane, const Box& box);

// 2 when f(p) > 0.0001, 0 when f(p) < -0.0001, else 1; the second form also gives f(p).
int ClassifyPointAgainstPlane(const Plane& plane, const Vector3f& point);
int ClassifyPointAgainstPlane(const Plane& plane, const Vector3f& point, float& value);

// Where origin + t·direction meets the plane; t = 0 when the origin lies on it; no hit when the
// ray runs parallel. t may be negative.
RayHit IntersectRayPlane(const Plane& plane, const Vector3f& origin, const Vector3f& direction);

} // namespace Corvanth
