/*
 * Raises the hub's events with itself as sender, passing on the caller's own argument object, so
 * that the caller can check afterwards whether a subscriber marked it handled.
 */
#include "GameWindowEvents.h"

#include "core/GC.h"

namespace Corvanth
{

void GameWindowEvents::RaiseDropRequest(ItemDropEventArgs& args)
{
    m_dropRequest.Raise(this, args);
}

void GameWindowEvents::RaiseNumberKeyDown(KeyEventArgs& args)
{
    m_numberKeyDown.Raise(this, args);
}

void GameWindowEvents::RaiseNumberKeyUp(KeyEventArgs& args)
{
    m_numberKeyUp.Raise(this, args);
}

void GameWindowEvents::Trace()
{
    GC::TraceMember(m_dropRequest);
    GC::TraceMember(m_numberKeyDown);
    GC::TraceMember(m_numberKeyUp);
}

} // namespace Corvanth
