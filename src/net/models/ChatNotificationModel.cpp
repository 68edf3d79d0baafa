/*
 * Raises the settings model's single event with the model as sender and traces it for the
 * collector.
 */
#include "ChatNotificationModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

void ChatNotificationModel::RaiseChanged(EventArgs& args)
{
    m_changed.Raise(this, args);
}

void ChatNotificationModel::Trace()
{
    GC::TraceMember(m_changed);
}

} // namespace Corvanth
