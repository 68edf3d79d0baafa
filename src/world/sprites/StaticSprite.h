#pragma once
// An animated sprite with effects that glides between tiles at 8 tiles per second (never more than
// half a tile per refresh) and may rest at a random offset inside its tile; the base of items on
// the ground and portals. Main thread only.

#include "core/Vector3f.h"
#include "EffectHost.h"

#include <cstdint>
#include <typeinfo>

namespace Corvanth
{

class StaticSprite : public AnimatedSpriteWithEffects
{
public:
    static constexpr float kGlideSpeed = 8.0f;
    static constexpr float kMaxGlideStep = 0.5f;

    StaticSprite() = default;

    // True draws a new resting offset, x and y in [-0.49, 0.49); false rests at the centre.
    void SetScattered(bool scattered);
    bool IsScattered() const { return m_scattered; }
    const Vector3f& GetDisplayOffset() const { return m_displayOffset; }
    const Vector3f& GetScatterOffset() const { return m_scatterOffset; }

    // The display offset.
    Vector3f GetGroundOffset() override;
    // The own player and the effects, then one glide step towards the target tile.
    void Animate(float timeStep) override;
    // As any animated sprite's; a sprite that has come to rest (opaque, not expiring, nothing to
    // play, at its place) is then left out of its manager's refreshes until something wakes it.
    void Refresh(float timeStep) override;
    // The exact class whose refresh is this class's own: only sprites of that class rest. A
    // subclass that refreshes alike may return its own type.
    virtual const std::type_info& GetRestingType() const { return typeid(StaticSprite); }

    std::size_t GetSize() const override { return sizeof(StaticSprite); }

    // Seeds the process-wide generator behind the scatter (the 48-bit linear congruential one
    // of POSIX rand48) as srand48 does; it starts from state 0.
    static void SeedScatter(std::uint32_t seed);

protected:
    ~StaticSprite() override = default;

private:
    // Whether a refresh now would change nothing.
    bool IsIdle() const;

    Vector3f m_displayOffset;
    Vector3f m_scatterOffset;
    bool m_scattered = false;
};

} // namespace Corvanth
