/*
 * Raises the guild list's closing event with the list as sender and traces it.
 */
#include "GuildListModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

void GuildListModel::RaiseClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void GuildListModel::Trace()
{
    GC::TraceMember(m_closed);
}

} // namespace Corvanth
