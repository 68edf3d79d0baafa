#pragma once
// The mailbox's message list; the implementation also reads channel 100 as a packet handler and
// stops listening when Closed is raised. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"
#include "MailMessageModel.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

// Hands an opened letter to the read window; never null.
class MailMessageEventArgs : public EventArgs
{
public:
    explicit MailMessageEventArgs(MailMessageModel* message);
    MailMessageModel* GetMessage() const { return m_message; }

private:
    MailMessageModel* m_message;
};

class MessageListModel : public virtual GCObject
{
public:
    virtual int GetCount() const = 0;
    virtual std::string GetDate(int index) const = 0;
    virtual std::u16string GetFrom(int index) const = 0;
    virtual std::u16string GetSubject(int index) const = 0;
    virtual bool HasPackage(int index) const = 0;
    virtual bool IsUnopened(int index) const = 0;
    virtual bool IsMessageFor(int index, GCObject* object) const = 0;
    // Channel 100: byte 4, medium message number; once per message.
    virtual void DeleteMessage(int index) = 0;
    // Channel 100: byte 1, medium message number; not for deleted or already requested ones.
    virtual void OpenMessage(int index) = 0;

    Event<MessageListModel, EventArgs>& Closed() { return m_closed; }
    Event<MessageListModel, MailMessageEventArgs>& MessageOpened() { return m_messageOpened; }

    // Sets the closed flag and raises Closed the first time; later calls do nothing.
    void Close();
    bool IsClosed() const { return m_isClosed; }

    virtual void RaiseClosed(EventArgs& args);
    virtual void RaiseMessageOpened(MailMessageEventArgs& args);

    void Trace() override;

protected:
    ~MessageListModel() override = default;

private:
    Event<MessageListModel, EventArgs> m_closed;
    Event<MessageListModel, MailMessageEventArgs> m_messageOpened;
    bool m_isClosed = false;
};

} // namespace Corvanth
