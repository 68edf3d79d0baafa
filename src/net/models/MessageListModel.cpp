/*
 * Closes the message list at most once and raises its events, handing an opened letter over in
 * arguments that refuse null.
 */
#include "MessageListModel.h"

#include "core/Exceptions.h"
#include "core/GC.h"

namespace Corvanth
{

MailMessageEventArgs::MailMessageEventArgs(MailMessageModel* message) : m_message(message)
{
    if (message == nullptr)
        ThrowNullPointerException("message");
}

void MessageListModel::Close()
{
    if (m_isClosed)
        return;
    // Set before raising, so a handler that calls Close again returns at once.
    m_isClosed = true;
    EventArgs args;
    RaiseClosed(args);
}

void MessageListModel::RaiseClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void MessageListModel::RaiseMessageOpened(MailMessageEventArgs& args)
{
    m_messageOpened.Raise(this, args);
}

void MessageListModel::Trace()
{
    GC::TraceMember(m_closed);
    GC::TraceMember(m_messageOpened);
}

} // namespace Corvanth
