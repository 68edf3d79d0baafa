#pragma once
// The smoothed fill of a status bar and of the paler bar behind it: each a fraction in 0..1, or
// -1 while no value is known. Plain value; main thread.

namespace Corvanth
{

class BarFractions
{
public:
    void Reset();
    bool HasPrimary() const { return m_primary >= 0.0f; }
    bool HasSecondary() const { return m_secondary >= 0.0f; }
    void SetPrimary(float value) { m_primary = value; }
    void SetSecondary(float value) { m_secondary = value; }
    float GetPrimary() const { return m_primary; }
    float GetSecondary() const { return m_secondary; }
    float PrimaryOr(float fallback) const { return HasPrimary() ? m_primary : fallback; }
    float SecondaryOr(float fallback) const { return HasSecondary() ? m_secondary : fallback; }

    // -1 for a negative value or a maximum of 0 or less; 1 above the maximum.
    static float Fraction(double value, double maximum);
    // Each side closes dt / (0.2 + dt) of its gap; an unknown side or target is taken as is.
    void Smooth(float primaryTarget, float secondaryTarget, float timeStep);

private:
    float m_primary = -1.0f;
    float m_secondary = -1.0f;
};

// Targets value / maximum and secondary / maximum, then smooths towards them; a bar without a
// secondary value passes -1.
void UpdateBarFractions(BarFractions& fractions, double maximum, double secondaryValue, float timeStep,
                        double primaryValue);

} // namespace Corvanth
