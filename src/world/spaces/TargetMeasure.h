#pragma once
// The part of a targeted creature action (move to, attack, cast at) that measures between its
// actor and its target; the game model's actions build on it. Main thread only.

#include "core/GCObject.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ActionTarget;
class Sprite;

class TargetMeasure : public virtual GCObject
{
public:
    TargetMeasure(Sprite* actor, ActionTarget* target);

    Sprite* GetActor() const { return m_actor; }
    ActionTarget* GetTarget() const { return m_target; }

    // False for a target that is neither a live sprite nor has a space; otherwise whether the
    // actor lies in the target's space. A missing actor throws the argument-null error.
    bool IsTargetInActorSpace() const;
    // The squared distance from the actor's current tile to the target's tile (its second tile
    // with the flag) over x, y and the level, which counts like a horizontal step. A missing
    // actor throws the argument-null error.
    std::int32_t GetDistanceToTarget(bool useSecondTile) const;

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.TargetMeasure"; }
    std::size_t GetSize() const override { return sizeof(TargetMeasure); }

protected:
    ~TargetMeasure() override = default;

private:
    Sprite* m_actor;
    ActionTarget* m_target;
};

} // namespace Corvanth
