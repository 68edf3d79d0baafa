#pragma once
// An order carried out by a creature (its actor): started once, advanced by time steps, asked to
// stop, and ended exactly once by its Completed event. Collectable; main thread only, inside the
// frame loop.

#include "core/Event.h"
#include "core/GCObject.h"
#include "game/model/actions/ActionEventArgs.h"

namespace Corvanth::Model
{

class Creature;

class Action : public virtual GCObject
{
public:
    Event<Action, ActionEventArgs>& Completed() { return m_completed; }

    // A null actor throws NullPointerException; the base stores the actor and marks the start.
    virtual void Start(Creature* actor);
    // Seconds since the last update; nothing in the base.
    virtual void Update(float timeStep);
    // A hook that no action gives a body.
    virtual void Cancel(GCObject* argument);
    virtual bool IsTargeting() const { return false; }
    // Whether the other action is the same order; false in the base.
    virtual bool IsSameAs(Action* other) const;
    // A request to end early; the base ignores it, so such an action runs to its end.
    virtual void Stop();
    // Raises Completed with the action as sender.
    virtual void RaiseCompleted(ActionEventArgs& args);

    // Each of these completes the action: no longer started, finished, then Completed.
    void Finish(bool success);
    void Abort();
    void Fail();
    void StopIfStarted();

    // Throws NullPointerException before the start.
    Creature* GetActor() const;
    bool IsStarted() const { return m_started; }
    bool IsFinished() const { return m_finished; }

    void Trace() override;

protected:
    Action() = default;
    ~Action() override = default;

    void Complete(ActionResult result);
    // The actor or null, without the check.
    Creature* PeekActor() const { return m_actor; }

private:
    Event<Action, ActionEventArgs> m_completed;
    Creature* m_actor = nullptr;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace Corvanth::Model
