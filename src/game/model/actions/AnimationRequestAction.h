#pragma once
// Animation steps of the orders. AnimationRequestAction asks the actor to play an animation state
// ("attacking" as kind 0, "casting" as kind 1) and fails when a request of that kind is already
// waiting; CastEffectAction starts the casting effect on the actor's effect host. Both complete
// inside their Start. Collectable; main thread only.

#include "game/model/actions/Action.h"

#include <cstdint>
#include <string>

namespace Corvanth::Model
{

class AnimationRequestAction : public Action
{
public:
    AnimationRequestAction(std::string animationName, std::int32_t kind)
        : m_animationName(std::move(animationName)), m_kind(kind)
    {
    }

    void Start(Creature* actor) override;

    const std::string& GetAnimationName() const { return m_animationName; }
    std::int32_t GetKind() const { return m_kind; }

    std::string_view GetTypeName() const override { return "Corvanth.AnimationRequestAction"; }
    std::size_t GetSize() const override { return sizeof(AnimationRequestAction); }

protected:
    ~AnimationRequestAction() override = default;

private:
    std::string m_animationName;
    std::int32_t m_kind;
};

class CastEffectAction : public Action
{
public:
    // The effect animation of a cast.
    static constexpr std::int32_t kCastingEffect = 30004;

    CastEffectAction() = default;

    // A null actor throws NullPointerException; otherwise it never stays running: it succeeds
    // as soon as the effect is started.
    void Start(Creature* actor) override;

    std::int32_t GetEffectNumber() const { return m_effectNumber; }

    std::string_view GetTypeName() const override { return "Corvanth.CastEffectAction"; }
    std::size_t GetSize() const override { return sizeof(CastEffectAction); }

protected:
    ~CastEffectAction() override = default;

private:
    std::int32_t m_effectNumber = kCastingEffect;
};

} // namespace Corvanth::Model
