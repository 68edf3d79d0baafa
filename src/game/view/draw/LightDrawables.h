#pragma once
// The drawables of the two light sprites: a free-standing light gives its light to the view's
// light map at its place, and a fixed light level sets the view's ambient level while it is
// drawn. Neither draws a picture or can be picked. Collectable; main thread.

#include "SpriteDrawable.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class FreeStandingLightDrawable final : public SpriteDrawable
{
public:
    // A sprite that is no FreeStandingLight gives no light.
    FreeStandingLightDrawable(Sprite* sprite, GameControl2D* view);

    // While the sprite is bound and the light is not blinked off, its light at the position with
    // the factor 1; a rotating light turns with the sprite manager's clock.
    void DrawLight(const PointF& position) override;
    bool HitTest(const RectI&) const override { return false; }

    std::string_view GetTypeName() const override { return "Corvanth.FreeStandingLightDrawable"; }
    std::size_t GetSize() const override { return sizeof(FreeStandingLightDrawable); }

protected:
    ~FreeStandingLightDrawable() override = default;
};

class FixedLightLevelDrawable final : public SpriteDrawable
{
public:
    FixedLightLevelDrawable(Sprite* sprite, GameControl2D* view);

    // While the sprite is bound, its level becomes the view's ambient level; the last one drawn
    // in a frame wins from the next frame on.
    void Draw(const PointF& position, std::int32_t key) override;
    bool HitTest(const RectI&) const override { return false; }

    std::string_view GetTypeName() const override { return "Corvanth.FixedLightLevelDrawable"; }
    std::size_t GetSize() const override { return sizeof(FixedLightLevelDrawable); }

protected:
    ~FixedLightLevelDrawable() override = default;
};

} // namespace Corvanth
