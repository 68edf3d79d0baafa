/*
 * Raises the bank model's two events with the model itself as sender and reports both to the
 * collector.
 */
#include "BankModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

void BankModel::RaiseChanged(EventArgs& args)
{
    m_changed.Raise(this, args);
}

void BankModel::RaiseClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void BankModel::Trace()
{
    GC::TraceMember(m_changed);
    GC::TraceMember(m_closed);
}

} // namespace Corvanth
