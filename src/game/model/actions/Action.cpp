/*
 * Keeps an order's actor and its started and finished flags, and reports its end. Finish, Abort
 * and Fail differ only in the result they choose; all pass through Complete, the one place where
 * the flags change to ended and the event goes out. Overrides of Start call this one first, so
 * that GetActor works afterwards.
 */
#include "Action.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"

namespace Corvanth::Model
{

void Action::Start(Creature* actor)
{
    if (actor == nullptr)
        ThrowNullPointerException("##variable");
    m_actor = actor;
    m_started = true;
}

void Action::Update(float) {}

void Action::Cancel(GCObject*) {}

bool Action::IsSameAs(Action*) const
{
    return false;
}

void Action::Stop() {}

void Action::RaiseCompleted(ActionEventArgs& args)
{
    m_completed.Raise(this, args);
}

void Action::Complete(ActionResult result)
{
    // The flags change before the event, so a handler already sees the action as ended.
    m_started = false;
    m_finished = true;
    ActionEventArgs args(result);
    RaiseCompleted(args);
}

void Action::Finish(bool success)
{
    Complete(success ? ActionResult::Succeeded : ActionResult::Failed);
}

void Action::Abort()
{
    Complete(ActionResult::Cancelled);
}

void Action::Fail()
{
    Complete(ActionResult::Failed);
}

void Action::StopIfStarted()
{
    if (m_started)
        Stop();
}

Creature* Action::GetActor() const
{
    if (m_actor == nullptr)
        ThrowNullPointerException("##variable");
    return m_actor;
}

void Action::Trace()
{
    GC::TraceMember(m_completed);
    GC::AddRoot(m_actor);
}

} // namespace Corvanth::Model
