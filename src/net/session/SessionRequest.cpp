/*
 * Binds a request to a non-null game session, keeps that session reachable for the collector and
 * announces completion through an event.
 */
#include "SessionRequest.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "GameSession.h"

namespace Corvanth
{

SessionRequest::SessionRequest(GameSession* session) : m_session(session)
{
    if (session == nullptr)
        ThrowNullPointerException("session");
}

void SessionRequest::Complete()
{
    // Set before the event, so subscribers already see the request as completed.
    m_completed = true;
    EventArgs args;
    RaiseCompleted(args);
}

void SessionRequest::RaiseCompleted(EventArgs& args)
{
    m_completedEvent.Raise(this, args);
}

void SessionRequest::Trace()
{
    GC::AddRoot(m_session);
    GC::TraceMember(m_completedEvent);
}

} // namespace Corvanth
