/*
 * Turns an exhausted queue into an Idle event; an order queued by a handler may end inside its
 * Start and exhaust the queue again, nested in the first raise.
 */
#include "ActionQueue.h"

#include "core/GC.h"
#include "game/model/actions/WaitAction.h"

namespace Corvanth::Model
{

void ActionQueue::OnExhausted()
{
    EventArgs args;
    RaiseIdle(args);
}

void ActionQueue::RaiseIdle(EventArgs& args)
{
    if (m_raisingIdle)
    {
        ReplaceSubActions(GC::New<WaitAction>(0.0f));
        return;
    }
    m_raisingIdle = true;
    try
    {
        m_idle.Raise(this, args);
    }
    catch (...)
    {
        // Left set, the flag would turn each later Idle into a wait.
        m_raisingIdle = false;
        throw;
    }
    m_raisingIdle = false;
}

void ActionQueue::Trace()
{
    CompositeAction::Trace();
    GC::TraceMember(m_idle);
}

} // namespace Corvanth::Model
