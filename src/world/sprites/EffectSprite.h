#pragma once
// The base of sprites that may carry a lifetime: stand-alone effects, particle systems and
// lights. Once the lifetime has run out the sprite leaves its manager as soon as it reports
// itself finished. Main thread only.

#include "Sprite.h"

namespace Corvanth
{

class EffectSprite : public Sprite
{
public:
    // Fading and expiry, then the lifetime countdown; leaves once expired and finished.
    void Refresh(float timeStep) override;
    // Whether an expired sprite may leave; true unless a kind keeps something running.
    virtual bool IsFinished() const { return true; }

    void SetLifetime(float seconds);
    bool HasLifetime() const { return m_hasLifetime; }
    float GetRemainingLifetime() const { return m_remainingLifetime; }
    bool IsExpired() const { return m_hasLifetime && m_remainingLifetime <= 0.0f; }

protected:
    EffectSprite() = default;
    ~EffectSprite() override = default;

private:
    bool m_hasLifetime = false;
    float m_remainingLifetime = 0.0f;
};

} // namespace Corvanth
