/*
 * Raises the offer list's closing event with the list as sender and traces it.
 */
#include "GuildOfferListModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

void GuildOfferListModel::RaiseClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void GuildOfferListModel::Trace()
{
    GC::TraceMember(m_closed);
}

} // namespace Corvanth
