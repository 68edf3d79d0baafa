/*
 * Builds the walk-then-face approach and decides when it, and the orders that begin with it,
 * accept a stop.
 */
#include "ActionPlan.h"

#include "core/GC.h"
#include "game/model/actions/CreatureTargetAction.h"
#include "game/model/actions/MoveToAction.h"

namespace Corvanth::Model
{

ActionPlan::ActionPlan(ActionTarget* target, bool untilLineOfSight)
{
    SetInterruptible();
    AddSubAction(GC::New<MoveToAction>(target, kRange, false, false, untilLineOfSight, false, false));
    AddSubAction(GC::New<CreatureTargetAction>(target, false));
}

bool ActionPlan::IsInterruptible() const
{
    // Once the walk is removed from the list, the facing step is current and a stop is refused.
    return CompositeAction::IsInterruptible() &&
           (IsEmpty() || dynamic_cast<MoveToAction*>(GetCurrent()) != nullptr);
}

} // namespace Corvanth::Model

namespace Corvanth::Model
{

bool ApproachingOrder::IsInterruptible() const
{
    // A stop while the plan is turning is still accepted here: the plan ignores it and ends, then
    // the order completes as cancelled.
    return CompositeAction::IsInterruptible() &&
           (IsEmpty() || dynamic_cast<ActionPlan*>(GetCurrent()) != nullptr);
}

} // namespace Corvanth::Model
