#pragma once
// Single-precision vector operations and the small numeric helpers of the renderer (powers of two,
// interpolation, the plane epsilon, the three-number text form). Pure functions; any thread.
// Vector3f itself belongs to the engine core; its operations live here, beside the math that uses
// them.

#include "core/Vector3f.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

// The tolerance of the plane and diagonal tests.
constexpr float kPlaneEpsilon = 0.0001f;

// a + (-b) per component.
Vector3f Subtract(const Vector3f& a, const Vector3f& b);
Vector3f Negate(const Vector3f& v);
// sqrt((x·x + y·y) + z·z).
float Length(const Vector3f& v);
Vector3f Scale(const Vector3f& v, float s);
Vector3f Divide(const Vector3f& v, float s);
// Each component formed in double and rounded once.
Vector3f Cross(const Vector3f& a, const Vector3f& b);

// floor(log2(n)) for n > 0; -1 for 0.
int IntLog2(std::uint32_t n);
// 1 for 0, n for a power of two, else the next higher power of two. Values above 2^31 have none
// in 32 bits and are refused ("n: Value out of range.").
std::uint32_t NextPowerOfTwo(std::uint32_t n);

// a + (b - a)·t, rounded to float once.
float Lerp(float a, float b, float t);
// b / (a + b), rounded to float once; no guard against a zero sum.
float WeightRatio(float a, float b);
// a + (b - a)·(d / (c + d)) with the weight rounded to float first.
float LerpWeighted(float a, float b, float c, float d);

// -0.0001 <= x <= 0.0001.
bool IsNearZero(float x);

// Up to three numbers separated by "," or ";", each read as the C library's atof reads it in the
// C locale (leading white space skipped, trailing garbage ignored, no number gives 0); missing
// ones are 0 and text after the third is ignored.
Vector3f ParseFloatTriple(std::string_view text);

} // namespace Corvanth
