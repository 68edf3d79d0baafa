/*
 * Runs sub-actions one at a time from the front of a list. StartNext subscribes to the front one
 * and starts it; its completion removes it and leads back to StartNext, until the list is empty, a
 * step fails or a stop was asked for. ShouldContinue then decides between completing the action
 * and calling OnExhausted.
 */
#include "CompositeAction.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"

namespace Corvanth::Model
{

void CompositeAction::Start(Creature* actor)
{
    Action::Start(actor);
    m_aborting = false;
    StartNext();
}

void CompositeAction::EndOrContinue(ActionResult result)
{
    if (ShouldContinue())
        OnExhausted();
    else
        Complete(result);
}

void CompositeAction::StartNext()
{
    if (m_aborting)
    {
        m_subActions.clear();
        EndOrContinue(ActionResult::Cancelled);
        return;
    }
    if (m_subActions.empty())
    {
        EndOrContinue(ActionResult::Succeeded);
        return;
    }
    Action* next = m_subActions.front();
    Creature* actor = PeekActor();
    if (actor == nullptr)
        ThrowNullPointerException("##variable");
    // Subscribed before the start, because a sub-action may complete inside its own Start.
    next->Completed().Subscribe<&CompositeAction::OnSubActionCompleted>(this);
    next->Start(actor);
}

void CompositeAction::OnSubActionCompleted(ActionEventArgs& args)
{
    // The sender is taken to be the front, so nothing may be inserted ahead of a running
    // sub-action.
    if (!m_subActions.empty())
        m_subActions.front()->Completed().Unsubscribe<&CompositeAction::OnSubActionCompleted>(this);
    if (args.IsFailed())
    {
        m_subActions.clear();
        EndOrContinue(ActionResult::Failed);
        return;
    }
    if (!m_subActions.empty())
        m_subActions.erase(m_subActions.begin());
    StartNext();
}

void CompositeAction::Update(float timeStep)
{
    if (IsStarted() && !m_subActions.empty())
        m_subActions.front()->Update(timeStep);
}

void CompositeAction::Stop()
{
    if (!IsInterruptible())
        return;
    // Set before Interrupt, since a sub-action may complete inside its Stop and StartNext must
    // then see the flag.
    m_aborting = !ShouldContinue();
    if (!m_subActions.empty())
        Interrupt();
    else if (!ShouldContinue())
        Complete(ActionResult::Cancelled);
}

void CompositeAction::OnExhausted() {}

void CompositeAction::AddSubAction(Action* action)
{
    if (action == nullptr)
        ThrowNullPointerException("##variable");
    const bool wasEmpty = m_subActions.empty();
    m_subActions.push_back(action);
    // With others waiting, the new action is reached through their completions instead.
    if (IsStarted() && wasEmpty)
        StartNext();
}

void CompositeAction::ReplaceSubActions(Action* action)
{
    Interrupt();
    AddSubAction(action);
}

void CompositeAction::Interrupt()
{
    // The front stays listed until it completes; if it ignores Stop, a replacement waits behind
    // it.
    while (m_subActions.size() > 1)
        m_subActions.pop_back();
    if (!m_subActions.empty() && m_subActions.front()->IsStarted())
        m_subActions.front()->Stop();
}

void CompositeAction::Trace()
{
    Action::Trace();
    for (Action* action : m_subActions)
        GC::AddRoot(action);
}

} // namespace Corvanth::Model
