#pragma once
// A rotation quaternion, w first; the map view's fixed orientation is built from two of them.
// A plain value; any thread.

#include "Matrix4.h"

namespace Corvanth
{

struct Quaternion
{
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // A turn about the z axis: (cos(angle/2), 0, 0, sin(angle/2)), the half angle rounded first.
    static Quaternion FromAngleZ(float angle);
    // The Hamilton product q1·q2.
    static Quaternion Multiply(const Quaternion& q1, const Quaternion& q2);
    static Quaternion Conjugate(const Quaternion& q);
    static Quaternion Inverse(const Quaternion& q);
    // The usual rotation matrix in column order.
    static Matrix4 ToMatrix(const Quaternion& q);

    // FromAngleZ(pi/4) times a turn about y by -pi/6: the map view's orientation, built once.
    static const Quaternion& MapViewOrientation();

    bool operator==(const Quaternion&) const = default;
};

} // namespace Corvanth
