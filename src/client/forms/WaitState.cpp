/*
 * Forwards a wait to the GUI manager and remembers it in a flag, so a second End in a row changes
 * nothing.
 */
#include "WaitState.h"

#include "client/ClientConstants.h"
#include "gui/GuiManager.h"

namespace Corvanth
{

void WaitState::Begin()
{
    if (m_manager == nullptr)
        return;
    m_manager->SetWaitState(kBusyCursorName, true);
    m_waiting = true;
}

void WaitState::End()
{
    if (!m_waiting || m_manager == nullptr)
        return;
    m_waiting = false;
    m_manager->SetWaitState(kDefaultCursorName, false);
}

} // namespace Corvanth
