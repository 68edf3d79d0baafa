/*
 * Updates its effects after the lifetime and leaves its manager when none remain.
 */
#include "FreeStandingEffect.h"

#include "SpriteManager.h"

namespace Corvanth
{

void FreeStandingEffect::Refresh(float timeStep)
{
    EffectSprite::Refresh(timeStep);
    // The base refresh may already have removed the sprite, leaving no manager to use below.
    if (!IsInitialized())
        return;
    if (IsExpired())
        DestroyAll();
    UpdateEffects(timeStep);
    if (!HasEffects())
        GetManager()->Remove(this, true);
}

void FreeStandingEffect::Trace()
{
    EffectSprite::Trace();
    TraceEffects();
}

} // namespace Corvanth
