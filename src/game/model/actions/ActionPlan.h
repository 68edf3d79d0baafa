#pragma once
// The standard approach of an order: walk within 1.5 tiles of the target, then face it. It can be
// stopped only while it is still walking. Collectable; main thread only.

#include "game/model/actions/CompositeAction.h"

namespace Corvanth
{
class ActionTarget;
}

namespace Corvanth::Model
{

class ActionPlan : public CompositeAction
{
public:
    static constexpr float kRange = 1.5f;

    // A null target throws the argument-null error.
    ActionPlan(ActionTarget* target, bool untilLineOfSight);

    bool IsInterruptible() const override;

    std::string_view GetTypeName() const override { return "Corvanth.ActionPlan"; }
    std::size_t GetSize() const override { return sizeof(ActionPlan); }

protected:
    ~ActionPlan() override = default;
};

} // namespace Corvanth::Model

namespace Corvanth::Model
{

// An order that walks to its target with an ActionPlan first: it can be replaced while it is
// still walking, not once the exchange with the server has begun.
class ApproachingOrder : public CompositeAction
{
public:
    bool IsInterruptible() const override;

protected:
    ApproachingOrder() { SetInterruptible(); }
    ~ApproachingOrder() override = default;
};

} // namespace Corvanth::Model
