/*
 * Counts a lifetime down on each refresh and removes the sprite after it runs out.
 */
#include "EffectSprite.h"

#include "SpriteManager.h"

#include <algorithm>

namespace Corvanth
{

void EffectSprite::Refresh(float timeStep)
{
    Sprite::Refresh(timeStep);
    // Tested before the countdown: with 0.5 left and steps of 0.25, the third refresh removes a
    // finished sprite.
    if (IsExpired())
    {
        if (SpriteManager* manager = GetManager(); manager && IsFinished())
            manager->Remove(this, false);
        return;
    }
    m_remainingLifetime = static_cast<float>(
        std::max(static_cast<double>(m_remainingLifetime) - static_cast<double>(timeStep), 0.0));
}

void EffectSprite::SetLifetime(float seconds)
{
    m_hasLifetime = true;
    m_remainingLifetime = seconds;
}

} // namespace Corvanth
