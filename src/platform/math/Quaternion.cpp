/*
 * Multiplies, inverts and converts quaternions to matrices, and builds the map view's orientation
 * from two turns. Multiply and Inverse add their terms through FloatSum and Dot3, so reordering
 * the terms can change the last bits of a result.
 */
#include "Quaternion.h"

#include "FloatSum.h"
#include "VectorMath.h"

#include <cmath>

namespace Corvanth
{

namespace
{

constexpr float kPi = 3.1415927f;

} // namespace

Quaternion Quaternion::FromAngleZ(float angle)
{
    const float half = angle / 2.0f;
    // The sine and cosine are taken in double and then rounded to float. An angle of pi/2 gives w
    // and z of about 0.7071.
    return Quaternion{static_cast<float>(std::cos(static_cast<double>(half))), 0.0f, 0.0f,
                      static_cast<float>(std::sin(static_cast<double>(half)))};
}

Quaternion Quaternion::Multiply(const Quaternion& q1, const Quaternion& q2)
{
    const float dot = Dot3(q2.x, q1.x, q2.y, q1.y, q2.z, q1.z);
    const Vector3f cross = Cross(Vector3f{q1.x, q1.y, q1.z}, Vector3f{q2.x, q2.y, q2.z});
    // Each vector component is q1.w times q2's part, plus q2.w times q1's part, plus the cross
    // product, added in that order. Swapping q1 and q2 flips the cross product, so the operand
    // order matters.
    auto component = [&](float first, float second, float crossed)
    {
        FloatSum sum;
        sum.AddProduct(q1.w, first);
        sum.AddProduct(q2.w, second);
        sum.Add(crossed);
        return sum.Value();
    };
    FloatSum w;
    w.AddProduct(q1.w, q2.w);
    w.Add(-dot);
    return Quaternion{w.Value(), component(q2.x, q1.x, cross.x), component(q2.y, q1.y, cross.y),
                      component(q2.z, q1.z, cross.z)};
}

Quaternion Quaternion::Conjugate(const Quaternion& q)
{
    return Quaternion{q.w, -q.x, -q.y, -q.z};
}

Quaternion Quaternion::Inverse(const Quaternion& q)
{
    FloatSum norm;
    norm.AddProduct(q.w, q.w);
    norm.Add(Dot3(q.x, q.x, q.y, q.y, q.z, q.z));
    // This is the squared length, with no root taken, because the inverse is the conjugate divided
    // by it. For w = 2 and the rest 0, n is 4 and the inverse has w = 0.5.
    const float n = norm.Value();
    return Quaternion{q.w / n, -q.x / n, -q.y / n, -q.z / n};
}

Matrix4 Quaternion::ToMatrix(const Quaternion& q)
{
    // Every product is formed as (2·first)·second.
    auto twice = [](float first, float second) { return (2.0f * first) * second; };
    // The identity supplies the last row and column; only the 3 x 3 rotation part is overwritten.
    // The formulas give a pure rotation only for a quaternion of unit length.
    Matrix4 matrix = Matrix4::Identity();
    matrix[0] = 1.0f - twice(q.y, q.y) - twice(q.z, q.z);
    matrix[5] = 1.0f - twice(q.x, q.x) - twice(q.z, q.z);
    matrix[10] = 1.0f - twice(q.x, q.x) - twice(q.y, q.y);
    // Index 1 is row 1, column 0. For a quarter turn about z, w and z are about 0.7071, so this is
    // about 1 and index 4 about -1, which carries the x axis onto y.
    matrix[1] = twice(q.x, q.y) + twice(q.z, q.w);
    matrix[4] = twice(q.x, q.y) - twice(q.z, q.w);
    matrix[2] = twice(q.x, q.z) - twice(q.y, q.w);
    matrix[8] = twice(q.x, q.z) + twice(q.y, q.w);
    matrix[6] = twice(q.y, q.z) + twice(q.x, q.w);
    matrix[9] = twice(q.y, q.z) - twice(q.x, q.w);
    return matrix;
}

const Quaternion& Quaternion::MapViewOrientation()
{
    // A local static is initialised once, even when several threads make the first call together.
    static const Quaternion orientation = []
    {
        // Already half of the -pi/6 turn, so it goes to the cosine and sine without halving again.
        const float halfTurn = -kPi / 12.0f;
        const Quaternion aboutY{static_cast<float>(std::cos(static_cast<double>(halfTurn))), 0.0f,
                                static_cast<float>(std::sin(static_cast<double>(halfTurn))), 0.0f};
        // In a quaternion product the right factor acts first on a vector: the turn about y, then
        // the one about z.
        return Multiply(FromAngleZ(kPi / 4.0f), aboutY);
    }();
    return orientation;
}

} // namespace Corvanth
