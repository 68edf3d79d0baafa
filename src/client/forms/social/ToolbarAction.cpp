/*
 * Holds what toolbar actions share: raising the change event and tracing it.
 */
#include "ToolbarAction.h"

#include "core/GC.h"

namespace Corvanth
{

void ToolbarAction::RaiseChanged(EventArgs& args)
{
    m_changed.Raise(this, args);
}

void ToolbarAction::Trace()
{
    GC::TraceMember(m_changed);
}

} // namespace Corvanth
