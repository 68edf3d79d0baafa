/*
 * Raises the letter form's change and reply events, the reply carrying text arguments, and traces
 * both for the collector.
 */
#include "PostOfficeModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

void PostOfficeModel::RaiseChanged(EventArgs& args)
{
    m_changed.Raise(this, args);
}

void PostOfficeModel::RaiseReplied(TextEventArgs& args)
{
    m_replied.Raise(this, args);
}

void PostOfficeModel::Trace()
{
    GC::TraceMember(m_changed);
    GC::TraceMember(m_replied);
}

} // namespace Corvanth
