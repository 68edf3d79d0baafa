#pragma once
// A coloured point light with a radius that may turn like a beacon and blink; it holds data only,
// and the view that shows it turns it into an entry of its light map each frame. Main thread only.

#include "ColorF.h"
#include "world/sprites/EffectSprite.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

// What a view adds to its light map for one light in one frame.
struct LightEntry
{
    ColorF color;
    float radius = 0.0f;
    bool directional = false;
    // Degrees; 0 unless directional.
    float angle = 0.0f;
    float intensity = 1.0f;
};

class FreeStandingLight : public EffectSprite
{
public:
    static constexpr float kDefaultRadius = 5.0f;

    FreeStandingLight() = default;

    // A colour component of a map light code: (letter - 'A') x 0.04.
    static float ComponentFromLetter(char letter);

    const ColorF& GetColor() const { return m_color; }
    void SetColor(const ColorF& color) { m_color = color; }
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius) { m_radius = radius; }
    bool IsRotating() const { return m_rotating; }
    void SetRotating(bool rotating) { m_rotating = rotating; }
    // Turns per cycle of the manager's phase A; negative turns the other way.
    float GetRotationSpeed() const { return m_rotationSpeed; }
    void SetRotationSpeed(float speed) { m_rotationSpeed = speed; }
    bool IsBlinking() const { return m_blinking; }
    void SetBlinking(bool blinking) { m_blinking = blinking; }
    // A blinking beacon shows only while the manager's blink equals this.
    bool GetBlinkPhase() const { return m_blinkPhase; }
    void SetBlinkPhase(bool phase) { m_blinkPhase = phase; }

    // This frame's light-map entry: false while unbound or blinked off. A shown light resets its
    // expiry timer.
    bool TakeLightEntry(LightEntry& entry);

    std::string_view GetTypeName() const override { return "FreeStandingLight"; }
    std::size_t GetSize() const override { return sizeof(FreeStandingLight); }

protected:
    ~FreeStandingLight() override = default;

private:
    ColorF m_color;
    float m_radius = kDefaultRadius;
    bool m_rotating = false;
    float m_rotationSpeed = 0.0f;
    bool m_blinking = false;
    bool m_blinkPhase = false;
};

} // namespace Corvanth
