/*
 * Turns raw values into bar fractions and eases the stored ones towards them, a negative number
 * standing for an unknown side.
 */
#include "BarFractions.h"

namespace Corvanth
{
namespace
{

constexpr float kSmoothingWeight = 0.2f;

float LerpWeighted(float from, float to, float weight, float timeStep)
{
    // With a step of 0.05 the share closed is 0.05 / 0.25 = 0.2, so a bar at 0.5 aiming for 1
    // moves to 0.6. The share stays below 1, so a long step does not overshoot.
    return from + (to - from) * timeStep / (weight + timeStep);
}

float SmoothSide(float stored, float target, float timeStep)
{
    // Easing from or to -1 would pass through meaningless values, so a side that becomes known or
    // unknown jumps at once.
    if (target >= 0.0f && stored >= 0.0f)
        return LerpWeighted(stored, target, kSmoothingWeight, timeStep);
    return target;
}

} // namespace

void BarFractions::Reset()
{
    m_primary = -1.0f;
    m_secondary = -1.0f;
}

float BarFractions::Fraction(double value, double maximum)
{
    if (value < 0.0 || maximum <= 0.0)
        return -1.0f;
    if (value > maximum)
        return 1.0f;
    return static_cast<float>(value / maximum);
}

void BarFractions::Smooth(float primaryTarget, float secondaryTarget, float timeStep)
{
    m_primary = SmoothSide(m_primary, primaryTarget, timeStep);
    m_secondary = SmoothSide(m_secondary, secondaryTarget, timeStep);
}

void UpdateBarFractions(BarFractions& fractions, double maximum, double secondaryValue, float timeStep,
                        double primaryValue)
{
    fractions.Smooth(BarFractions::Fraction(primaryValue, maximum), BarFractions::Fraction(secondaryValue, maximum),
                     timeStep);
}

} // namespace Corvanth
