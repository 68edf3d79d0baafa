#pragma once
// The drawables of plants and ethereal gates: one white title row each; a plant's picture darkens
// and browns as its health falls, and a gate lies under the other sprites of its cell.
// Collectable; main thread.

#include "AnimatedSpriteDrawable.h"

#include <array>

namespace Corvanth
{

class PlantDrawable final : public AnimatedSpriteDrawable
{
public:
    PlantDrawable(Sprite* sprite, GameControl2D* view);

    // The RGB factors of a plant at the health fraction: none (all 1) at 1 or more, else
    // (0.5 - 0.24 (1 - f), 0.5 - 0.29 (1 - f), 0.5 - 0.47 (1 - f)).
    static std::array<float, 3> HealthScale(float health);

    std::size_t GetRowCount() const override { return 1; }
    // "Plant".
    std::u16string GetRowText(std::size_t row) const override;
    // A health change since the last draw evaluates the colour again first.
    void Draw(const PointF& position, std::int32_t key) override;
    void EvaluateColor(Matrix4& matrix) const override;

    std::string_view GetTypeName() const override { return "Corvanth.PlantDrawable"; }
    std::size_t GetSize() const override { return sizeof(PlantDrawable); }

protected:
    ~PlantDrawable() override = default;

private:
    float m_health;
};

class PortalDrawable final : public AnimatedSpriteDrawable
{
public:
    using AnimatedSpriteDrawable::AnimatedSpriteDrawable;

    std::int32_t GetDrawOrder() const override { return 25; }
    std::size_t GetRowCount() const override { return 1; }
    // "Ethereal Gate".
    std::u16string GetRowText(std::size_t row) const override;

    std::string_view GetTypeName() const override { return "Corvanth.PortalDrawable"; }
    std::size_t GetSize() const override { return sizeof(PortalDrawable); }

protected:
    ~PortalDrawable() override = default;
};

} // namespace Corvanth
