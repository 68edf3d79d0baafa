/*
 * Raises the request list's closing event with the list as sender and traces that event.
 */
#include "GuildRequestListModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

void GuildRequestListModel::RaiseClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void GuildRequestListModel::Trace()
{
    GC::TraceMember(m_closed);
}

} // namespace Corvanth
