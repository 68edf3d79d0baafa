/*
 * Tints a plant's picture by its health and names plants and gates in their title row. Draw
 * compares the sprite's health with the stored one and has the track refreshed on a change;
 * EvaluateColor multiplies the tint from HealthScale into the animation's own colour.
 */
#include "PlantDrawable.h"

#include "core/Exceptions.h"
#include "platform/color/ColorMatrix.h"
#include "world/sprites/Plant.h"

namespace Corvanth
{

PlantDrawable::PlantDrawable(Sprite* sprite, GameControl2D* view)
    : AnimatedSpriteDrawable(sprite, view), m_health(1.0f)
{
    if (const auto* plant = dynamic_cast<const Plant*>(sprite))
        m_health = plant->GetHealth();
}

std::array<float, 3> PlantDrawable::HealthScale(float health)
{
    if (health >= 1.0f)
        return {1.0f, 1.0f, 1.0f};
    const float loss = 1.0f - health;
    // The factors start from one half, not from 1, once health drops below 1: at 0.5 the loss is
    // 0.5 and the result 0.38, 0.355, 0.265.
    return {0.5f - 0.24f * loss, 0.5f - 0.29f * loss, 0.5f - 0.47f * loss};
}

std::u16string PlantDrawable::GetRowText(std::size_t row) const
{
    if (row != 0)
        throw RuntimeException("Invalid row.");
    return u"Plant";
}

void PlantDrawable::Draw(const PointF& position, std::int32_t key)
{
    const auto* plant = dynamic_cast<const Plant*>(GetSprite());
    if (plant && plant->GetHealth() != m_health)
    {
        m_health = plant->GetHealth();
        GetTrack()->Refresh();
    }
    AnimatedSpriteDrawable::Draw(position, key);
}

void PlantDrawable::EvaluateColor(Matrix4& matrix) const
{
    AnimatedSpriteDrawable::EvaluateColor(matrix);
    if (m_health >= 1.0f)
        return;
    const std::array<float, 3> scale = HealthScale(m_health);
    // A copy, since matrix is both an operand and the result of the multiplication.
    const Matrix4 keyframes = matrix;
    Matrix4Multiply(matrix, keyframes, ColorMatrix::ScaleForContext(scale[0], scale[1], scale[2]));
}

std::u16string PortalDrawable::GetRowText(std::size_t row) const
{
    if (row != 0)
        throw RuntimeException("Invalid row.");
    return u"Ethereal Gate";
}

} // namespace Corvanth
