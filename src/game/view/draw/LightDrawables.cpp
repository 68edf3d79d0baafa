/*
 * Passes the state of light sprites on to the view when they are drawn, without painting anything
 * itself.
 */
#include "LightDrawables.h"

#include "GameControl2D.h"
#include "world/particles/FixedLightLevel.h"
#include "world/particles/FreeStandingLight.h"

namespace Corvanth
{

FreeStandingLightDrawable::FreeStandingLightDrawable(Sprite* sprite, GameControl2D* view) : SpriteDrawable(sprite, view)
{
}

void FreeStandingLightDrawable::DrawLight(const PointF& position)
{
    auto* light = dynamic_cast<FreeStandingLight*>(GetSprite());
    LightEntry entry;
    // The cast gives null for a missing or different sprite; then, or when TakeLightEntry returns
    // false, no light is added.
    if (light && light->TakeLightEntry(entry))
        GetView()->AddLight(entry, position, 1.0f);
}

FixedLightLevelDrawable::FixedLightLevelDrawable(Sprite* sprite, GameControl2D* view) : SpriteDrawable(sprite, view)
{
}

void FixedLightLevelDrawable::Draw(const PointF&, std::int32_t)
{
    auto* level = dynamic_cast<FixedLightLevel*>(GetSprite());
    float value = 0.0f;
    // If the cast or TakeLevel fails, the view's ambient level is left as it is.
    if (level && level->TakeLevel(value))
        GetView()->SetAmbientLight(value);
}

} // namespace Corvanth
