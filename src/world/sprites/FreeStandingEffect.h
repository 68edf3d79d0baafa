#pragma once
// An effect standing on its own at a place (a spell hit on a tile): it lives as long as its
// effects, and a lifetime that runs out sends them all to "destroy". Main thread only.

#include "EffectHost.h"
#include "EffectSprite.h"

#include <string_view>

namespace Corvanth
{

class FreeStandingEffect : public EffectSprite, public EffectHost
{
public:
    FreeStandingEffect() = default;

    Sprite* GetHostSprite() override { return this; }
    // Finished once no effect is left.
    bool IsFinished() const override { return !HasEffects(); }
    // The lifetime, then the effects; leaves (destroyed) when none is left.
    void Refresh(float timeStep) override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "FreeStandingEffect"; }
    std::size_t GetSize() const override { return sizeof(FreeStandingEffect); }

protected:
    ~FreeStandingEffect() override = default;
};

} // namespace Corvanth
