/*
 * Drives a targeted action from its actor's step events. Start creates the distance measure,
 * subscribes and evaluates; each completed step evaluates again, until the action finishes, fails
 * or aborts and RaiseCompleted unsubscribes. Derived classes supply the arrival test and the next
 * step.
 */
#include "TargetedActionBase.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "world/spaces/TargetMeasure.h"

namespace Corvanth::Model
{

TargetedActionBase::TargetedActionBase(ActionTarget* target) : m_target(target)
{
    if (target == nullptr)
        ThrowNullPointerException("##variable");
}

void TargetedActionBase::Start(Creature* actor)
{
    Action::Start(actor);
    m_measure = GC::New<TargetMeasure>(actor, m_target);
    actor->StepAbandoned().Subscribe<&TargetedActionBase::OnStepAbandoned>(this);
    actor->StepCompleted().Subscribe<&TargetedActionBase::OnStepCompleted>(this);
    OnStarted();
    // OnStarted may already have completed the action, and evaluating then could complete it
    // twice.
    if (IsFinished())
        return;
    if (GetActor()->IsStanding())
        Evaluate();
}

void TargetedActionBase::RaiseCompleted(ActionEventArgs& args)
{
    Creature* actor = GetActor();
    // Left subscribed, the finished action would still be called on the actor's later steps.
    actor->StepAbandoned().Unsubscribe<&TargetedActionBase::OnStepAbandoned>(this);
    actor->StepCompleted().Unsubscribe<&TargetedActionBase::OnStepCompleted>(this);
    Action::RaiseCompleted(args);
}

void TargetedActionBase::Evaluate()
{
    if (IsAtTarget())
        Finish(true);
    else if (m_cancelRequested)
        Abort();
    else
        Step();
}

std::int32_t TargetedActionBase::DistanceSquaredTo(bool secondary) const
{
    // The measure exists only once Start has run, so asking for a distance earlier throws.
    if (m_measure == nullptr)
        ThrowNullPointerException("##variable");
    return m_measure->GetDistanceToTarget(secondary);
}

void TargetedActionBase::OnStepCompleted()
{
    if (IsStarted())
        Evaluate();
}

void TargetedActionBase::OnStepAbandoned()
{
    if (IsStarted())
        Fail();
}

void TargetedActionBase::Trace()
{
    Action::Trace();
    GC::AddRoot(m_target);
    GC::AddRoot(m_measure);
}

} // namespace Corvanth::Model
