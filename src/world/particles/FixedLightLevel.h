#pragma once
// Sets the ambient light level of the view that shows it (1.0 full light, towards 0 dark); the
// last one a view draws in a frame wins. Main thread only.

#include "world/sprites/EffectSprite.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Corvanth
{

class FixedLightLevel : public EffectSprite
{
public:
    static constexpr float kMinimumLevel = 0.024f;

    FixedLightLevel() = default;

    // The level of a map light-level code's digit: 1.0 for 0 and 1, 0.2 less for each step above
    // 1, never below kMinimumLevel.
    static float LevelFromDigit(std::int32_t digit);

    float GetLevel() const { return m_level; }
    void SetLevel(float level) { m_level = level; }

    // The level for this frame's view: false while unbound. Resets the expiry timer.
    bool TakeLevel(float& level);

    std::string_view GetTypeName() const override { return "FixedLightLevel"; }
    std::size_t GetSize() const override { return sizeof(FixedLightLevel); }

protected:
    ~FixedLightLevel() override = default;

private:
    float m_level = 1.0f;
};

} // namespace Corvanth
