#pragma once
// Short effect animations (sparkles, spell hits) played on top of a sprite, each started by an
// art id, and the animated sprite that carries them. Main thread only.

#include "AnimatedSprite.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class SpriteManager;

// One running effect.
class EffectAnimation : public SpriteAnimationPlayer
{
public:
    EffectAnimation() = default;

    // Takes the art archive manager of the manager and plays the art file of the id (the empty
    // entry's for an unknown id) from "create".
    void Start(std::int32_t artId, SpriteManager* manager);
    std::int32_t GetArtId() const { return m_artId; }

    std::string_view GetTypeName() const override { return "Corvanth.EffectAnimation"; }
    std::size_t GetSize() const override { return sizeof(EffectAnimation); }

protected:
    ~EffectAnimation() override = default;

private:
    std::int32_t m_artId = 0;
};

// The effects part of a sprite; the owner's Trace calls TraceEffects.
class EffectHost
{
public:
    // The art id of the sparkle that shining art plays now and then.
    static constexpr std::int32_t kSparkleArtId = 30100;

    // The host's own animation player, or null.
    virtual AnimationPlayer* GetHostPlayer() { return nullptr; }
    virtual Sprite* GetHostSprite() = 0;

    // Null when the host sprite is unbound or the art database has no file for the id.
    EffectAnimation* AddEffect(std::int32_t artId);
    // The first effect of the id that is not heading for "destroy".
    EffectAnimation* FindEffect(std::int32_t artId) const;
    void DestroyAll();
    // Advances every effect, drops those that have played "destroy", and now and then starts a
    // sparkle on art that asks for it.
    void UpdateEffects(float timeStep);

    bool HasEffects() const { return !m_effects.empty(); }
    const std::vector<EffectAnimation*>& GetEffects() const { return m_effects; }

protected:
    EffectHost() = default;
    EffectHost(const EffectHost&) = delete;
    EffectHost& operator=(const EffectHost&) = delete;
    virtual ~EffectHost() = default;

    void TraceEffects();
    // UpdateEffects for a host that knows its sprite and player without asking.
    void UpdateEffectsOf(Sprite* host, AnimationPlayer* player, float timeStep);

private:
    std::vector<EffectAnimation*> m_effects;
};

class AnimatedSpriteWithEffects : public AnimatedSprite, public EffectHost
{
public:
    AnimatedSpriteWithEffects() = default;

    AnimationPlayer* GetHostPlayer() override { return this; }
    Sprite* GetHostSprite() override { return this; }
    // The own player, then the effects.
    void Animate(float timeStep) override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "AnimatedSpriteWithEffects"; }
    std::size_t GetSize() const override { return sizeof(AnimatedSpriteWithEffects); }

protected:
    ~AnimatedSpriteWithEffects() override = default;
};

} // namespace Corvanth
