#pragma once
// The skeleton of an action aimed at a target that runs on its actor's steps: it evaluates once
// at the start (when the actor stands) and again after every completed step; an abandoned step
// fails it; Stop takes effect at the next evaluation, after the step in progress. Collectable;
// main thread only.

#include "game/model/actions/Action.h"

namespace Corvanth
{
class ActionTarget;
class TargetMeasure;
} // namespace Corvanth

namespace Corvanth::Model
{

class TargetedActionBase : public Action
{
public:
    // A null actor throws the argument-null error. Subscribes to the actor's step events, runs
    // OnStarted, then evaluates at once unless the actor is mid-step.
    void Start(Creature* actor) override;
    void Stop() override { m_cancelRequested = true; }
    // Drops the step subscriptions first.
    void RaiseCompleted(ActionEventArgs& args) override;

    // May complete the action before the first evaluation.
    virtual void OnStarted() {}
    virtual bool IsAtTarget() = 0;
    // Starts one more step of the actor or completes the action.
    virtual void Step() = 0;

    // Succeeded at the target, else Cancelled after a Stop, else one more Step.
    void Evaluate();

    ActionTarget* GetTarget() const { return m_target; }
    bool IsCancelRequested() const { return m_cancelRequested; }

    void Trace() override;

protected:
    // A null target throws the argument-null error.
    explicit TargetedActionBase(ActionTarget* target);
    ~TargetedActionBase() override = default;

    // The squared tile distance from the actor to the target's primary or secondary tile.
    std::int32_t DistanceSquaredTo(bool secondary) const;

private:
    void OnStepCompleted();
    void OnStepAbandoned();

    ActionTarget* m_target;
    TargetMeasure* m_measure = nullptr;
    bool m_cancelRequested = false;
};

} // namespace Corvanth::Model
