/*
 * Turns the outcome of one creation into one of two events, going through virtual raisers that a
 * subclass can override.
 */
#include "CreationRequest.h"

#include "core/GC.h"

namespace Corvanth
{

void CreationRequest::OnResult(bool success)
{
    EventArgs args;
    if (success)
        RaiseSecondResult(args);
    else
        RaiseFirstResult(args);
}

void CreationRequest::RaiseFirstResult(EventArgs& args)
{
    m_firstResult.Raise(this, args);
}

void CreationRequest::RaiseSecondResult(EventArgs& args)
{
    m_secondResult.Raise(this, args);
}

void CreationRequest::Trace()
{
    // This override replaces the base Trace, so the base must be called explicitly.
    SessionRequest::Trace();
    GC::TraceMember(m_firstResult);
    GC::TraceMember(m_secondResult);
}

} // namespace Corvanth
