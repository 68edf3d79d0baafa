/*
 * Raises the opened letter's change event with the letter as sender and traces it.
 */
#include "MailMessageModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

void MailMessageModel::RaiseChanged(EventArgs& args)
{
    m_changed.Raise(this, args);
}

void MailMessageModel::Trace()
{
    GC::TraceMember(m_changed);
}

} // namespace Corvanth
