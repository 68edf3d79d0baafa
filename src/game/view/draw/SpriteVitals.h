#pragma once
// What a sprite drawable shows of its sprite's health, mana and energy: fill fractions that ease
// towards the sprite's values, and the status bars they make left of the sprite's frame. A plain
// value of the drawable; main thread.

#include "platform/math/PointF.h"
#include "platform/math/RectF.h"
#include "platform/math/RectI.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Corvanth
{

class Sprite;

class SpriteVitals
{
public:
    enum class Kind
    {
        Health = 0,
        Mana = 1,
        Energy = 2
    };

    // A shown fraction and a second one; -1 means "not shown".
    struct Fractions
    {
        float shown = -1.0f;
        float second = -1.0f;
    };

    // -1 when current < 0 or max <= 0, 1 when current > max, else current / max.
    static float Fraction(float current, float max);

    // Nothing shown.
    void Clear();
    // From the sprite's "Current Health", "Max Health", "Current Mana", "Max Mana", "Current
    // Energy" and "Max Energy" (absent ones read 0).
    void Update(const Sprite& sprite, float timeStep);
    // A fraction that appears is shown at once; a shown one moves towards the new value by
    // timeStep / (timeStep + 0.2) of the way; one that goes away is hidden at once.
    void Update(Kind kind, float current, float max, float timeStep);

    const Fractions& Get(Kind kind) const { return m_fractions[static_cast<std::size_t>(kind)]; }

private:
    static void Ease(float& shown, float fraction, float timeStep);

    std::array<Fractions, 3> m_fractions{};
};

// One bar to draw: its kind (1 health, 2 mana, 3 energy), fraction and rectangle; small bars are
// the narrow ones of small frames.
struct StatusBarPlacement
{
    std::int32_t kind = 0;
    float fraction = 0.0f;
    RectF rectangle;
    bool small = false;

    bool operator==(const StatusBarPlacement&) const = default;
};

// The bars of health, then mana and energy where shown, side by side and sharing one pixel
// column, the last ending at the frame's left edge; none while health is not shown.
// frameBounds: left, right, top, bottom relative to position.
std::vector<StatusBarPlacement> PlaceStatusBars(const PointF& position, const RectI& frameBounds,
                                                const SpriteVitals& vitals);

} // namespace Corvanth
