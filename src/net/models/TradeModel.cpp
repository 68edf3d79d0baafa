/*
 * Closes the trade and raises its three events with the model as sender, tracing them for the
 * collector.
 */
#include "TradeModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

void TradeModel::Close()
{
    // Set before raising, so handlers of Closed already see IsClosed return true.
    m_isClosed = true;
    EventArgs args;
    RaiseClosed(args);
}

void TradeModel::RaiseClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void TradeModel::RaiseUpdated(EventArgs& args)
{
    m_updated.Raise(this, args);
}

void TradeModel::RaiseItemsChanged(EventArgs& args)
{
    m_itemsChanged.Raise(this, args);
}

void TradeModel::Trace()
{
    GC::TraceMember(m_closed);
    GC::TraceMember(m_updated);
    GC::TraceMember(m_itemsChanged);
}

} // namespace Corvanth
