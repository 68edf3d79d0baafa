#include "VectorSource.h"

#include "ParticleRandom.h"
#include "core/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

namespace
{

constexpr float kLargestFactor = 0x1.fffffep-1f;

} // namespace

Vector3f ScaledRandomVector::Get()
{
    // The factor is rounded to a float first and the products are single precision: the
    // particles' numbers are fixed to those bits. The 31-bit value is exact in a double, so
    // rounding it to a float and then scaling by a power of two gives the same bits as scaling
    // in double first, without the double arithmetic.
    float r = static_cast<float>(ParticleRandom::Scales().Next()) * 0x1p-31f;
    // Mended: the 64 highest values round to 1.0f, which would give the vector itself; they
    // take the largest float below 1, so that every product stays below its component.
    r = std::min(r, kLargestFactor);
    const Vector3f& v = GetVector();
    return {v.x * r, v.y * r, v.z * r};
}

void ScaledRandomVector::Skip()
{
    ParticleRandom::Scales().Next();
}

Vector3f PolarVector::Get()
{
    const double angle = GetAngle();
    const double speed = GetSpeed();
    return {static_cast<float>(std::cos(angle) * speed), static_cast<float>(std::sin(angle) * speed),
            static_cast<float>(0.0 * speed)};
}

void PolarVector::SetSpeed(float speed)
{
    if (speed < 0.0f)
        throw ArgumentOutOfRangeException("velocity: Must be non-negative.");
    m_speed = speed;
}

float RandomDirection::GetAngle()
{
    const double u = ParticleRandom::Directions().NextUniform();
    const double minimum = m_minimum;
    return static_cast<float>((minimum + (static_cast<double>(m_maximum) - minimum) * u) * kTwoPi);
}

void RandomDirection::Skip()
{
    ParticleRandom::Directions().Next();
}

void RandomDirection::SetRange(float minimum, float maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void RotatingDirection::Update(float timeStep)
{
    float angle = static_cast<float>(static_cast<double>(m_angle) +
                                     static_cast<double>(m_rate) * static_cast<double>(timeStep) * kTwoPi);
    if (!std::isfinite(angle))
        angle = 0.0f;
    else if (std::fabs(angle) > 1024.0f * kTwoPi)
        angle = static_cast<float>(std::fmod(static_cast<double>(angle), kTwoPi));
    // Each turn is rounded on its store, so the stored angle always lies in [0, 2 pi); a huge
    // or endless angle is reduced first so that the turns cannot hang the frame.
    while (angle < 0.0f)
        angle = static_cast<float>(static_cast<double>(angle) + kTwoPi);
    while (angle >= kTwoPi)
        angle = static_cast<float>(static_cast<double>(angle) - kTwoPi);
    m_angle = angle;
}

void RotatingDirection::SetAngle(float fraction)
{
    if (!(fraction > 0.0f))
        fraction = 0.0f;
    else if (fraction > 1.0f)
        fraction = 1.0f;
    m_angle = static_cast<float>(static_cast<double>(fraction) * kTwoPi);
}

} // namespace Corvanth
