/*
 * Free functions over float vectors and scalars, with no shared state. Cross, Lerp and the weight
 * helpers widen to double for the intermediate steps, so that products and differences of close
 * values lose less before the result is narrowed. Divide and WeightRatio do not test their
 * divisor, so ruling out zero is up to the caller.
 */
#include "VectorMath.h"

#include "core/Exceptions.h"
#include "core/Text.h"
#include "FloatSum.h"

#include <cmath>

namespace Corvanth
{

Vector3f Subtract(const Vector3f& a, const Vector3f& b)
{
    return Vector3f{a.x + -b.x, a.y + -b.y, a.z + -b.z};
}

Vector3f Negate(const Vector3f& v)
{
    return Vector3f{-v.x, -v.y, -v.z};
}

float Length(const Vector3f& v)
{
    return std::sqrt(Dot3(v.x, v.x, v.y, v.y, v.z, v.z));
}

Vector3f Scale(const Vector3f& v, float s)
{
    return Vector3f{v.x * s, v.y * s, v.z * s};
}

Vector3f Divide(const Vector3f& v, float s)
{
    return Vector3f{v.x / s, v.y / s, v.z / s};
}

Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    auto component = [](float p, float q, float r, float s)
    { return static_cast<float>(static_cast<double>(p) * q - static_cast<double>(r) * s); };
    return Vector3f{component(a.y, b.z, a.z, b.y), component(a.z, b.x, a.x, b.z),
                    component(a.x, b.y, a.y, b.x)};
}

int IntLog2(std::uint32_t n)
{
    int halvings = 0;
    // 8 goes to 4, 2, 1 and 0 in four halvings, hence 3 after the final subtraction.
    while (n != 0)
    {
        n /= 2;
        ++halvings;
    }
    return halvings - 1;
}

std::uint32_t NextPowerOfTwo(std::uint32_t n)
{
    if (n == 0)
        return 1;
    // The doubling below would wrap to 0 (and callers divide by the result).
    if (n > 0x80000000u)
        ThrowArgumentOutOfRangeException("n");
    // For 5 the loop passes 1, 2 and 4 and stops at 8.
    std::uint32_t power = 1;
    while (power < n)
        power *= 2;
    return power;
}

float Lerp(float a, float b, float t)
{
    const double from = a;
    return static_cast<float>(from + (static_cast<double>(b) - from) * t);
}

float WeightRatio(float a, float b)
{
    return static_cast<float>(static_cast<double>(b) / (static_cast<double>(a) + b));
}

float LerpWeighted(float a, float b, float c, float d)
{
    // With c = 1 and d = 3 the weight is 0.75, three quarters of the way from a to b.
    const float weight = WeightRatio(c, d);
    const double from = a;
    return static_cast<float>(from + (static_cast<double>(b) - from) * weight);
}

bool IsNearZero(float x)
{
    // NaN fails both comparisons and so does not count as near zero.
    return x >= -kPlaneEpsilon && x <= kPlaneEpsilon;
}

Vector3f ParseFloatTriple(std::string_view text)
{
    float values[3] = {};
    std::size_t start = 0;
    for (float& value : values)
    {
        std::size_t end = text.find_first_of(",;", start);
        value =
            static_cast<float>(ParseDouble(text.substr(start, end == text.npos ? text.npos : end - start)));
        // Leaving early keeps the zeros set above: "1;2" gives 1, 2, 0.
        if (end == text.npos)
            break;
        start = end + 1;
    }
    return Vector3f{values[0], values[1], values[2]};
}

} // namespace Corvanth
