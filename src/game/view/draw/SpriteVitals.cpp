/*
 * Turns a sprite's health, mana and energy into eased fill fractions and lays out the status bars
 * for them. Update reads the properties, Fraction maps each pair to 0..1 or to -1 for hidden, and
 * Ease moves the stored value towards the result. PlaceStatusBars works from the stored fractions
 * alone, so Update has to run before a bar can appear.
 */
#include "SpriteVitals.h"

#include "world/sprites/Sprite.h"

namespace Corvanth
{

float SpriteVitals::Fraction(float current, float max)
{
    if (current < 0.0f || max <= 0.0f)
        return -1.0f;
    if (current > max)
        return 1.0f;
    return current / max;
}

// The next Update then takes its fractions over at once, since Ease does not start from a negative
// value.
void SpriteVitals::Clear()
{
    m_fractions.fill(Fractions{});
}

void SpriteVitals::Update(const Sprite& sprite, float timeStep)
{
    // The rows follow the numeric order of Kind, because the loop casts the row index to it.
    static const char* const kProperties[3][2] = {{"Current Health", "Max Health"},
                                                  {"Current Mana", "Max Mana"},
                                                  {"Current Energy", "Max Energy"}};
    for (std::size_t kind = 0; kind < 3; ++kind)
        Update(static_cast<Kind>(kind), static_cast<float>(sprite.GetIntProperty(kProperties[kind][0], 0)),
               static_cast<float>(sprite.GetIntProperty(kProperties[kind][1], 0)), timeStep);
}

void SpriteVitals::Update(Kind kind, float current, float max, float timeStep)
{
    Fractions& fractions = m_fractions[static_cast<std::size_t>(kind)];
    Ease(fractions.shown, Fraction(current, max), timeStep);
    // Nothing gives a second value yet: it follows the same rule and stays hidden.
    Ease(fractions.second, Fraction(-1.0f, max), timeStep);
}

void SpriteVitals::Ease(float& shown, float fraction, float timeStep)
{
    // -1 is a marker and must not be blended. Otherwise shown 1.0, fraction 0.5 and timeStep 0.05
    // give 1.0 - 0.5 * 0.05 / 0.25 = 0.9.
    if (fraction < 0.0f || shown < 0.0f)
        shown = fraction;
    else
        shown = shown + (fraction - shown) * timeStep / (timeStep + 0.2f);
}

std::vector<StatusBarPlacement> PlaceStatusBars(const PointF& position, const RectI& frameBounds,
                                                const SpriteVitals& vitals)
{
    std::vector<StatusBarPlacement> bars;
    const float health = vitals.Get(SpriteVitals::Kind::Health).shown;
    if (health < 0.0f)
        return bars;
    const std::int32_t height = frameBounds.bottom - frameBounds.top;
    const bool small = height <= 32;
    const std::int32_t width = small ? 5 : 8;
    bars.push_back({1, health, {}, small});
    const float mana = vitals.Get(SpriteVitals::Kind::Mana).shown;
    if (mana >= 0.0f)
        bars.push_back({2, mana, {}, small});
    const float energy = vitals.Get(SpriteVitals::Kind::Energy).shown;
    if (energy >= 0.0f)
        bars.push_back({3, energy, {}, small});

    // With the frame's left edge at 100 and three small bars, x starts at 100 - 1 - 15 = 84 and
    // the bars span 84..90, 89..95 and 94..100.
    float x = position.x + static_cast<float>(frameBounds.left - 1 - width * static_cast<std::int32_t>(bars.size()));
    const float top = position.y + static_cast<float>(frameBounds.top);
    for (StatusBarPlacement& bar : bars)
    {
        bar.rectangle = RectF{x, x + static_cast<float>(width + 1), top, top + static_cast<float>(height)};
        x += static_cast<float>(width);
    }
    return bars;
}

} // namespace Corvanth
