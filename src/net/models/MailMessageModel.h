#pragma once
// One opened letter, as the read window shows it. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class MailMessageModel : public virtual GCObject
{
public:
    virtual std::string GetDate() const = 0;
    virtual std::u16string GetFrom() const = 0;
    virtual std::u16string GetSubject() const = 0;
    virtual std::u16string GetMessage() const = 0;
    virtual int GetAttachmentCount() const = 0;
    virtual GCObject* GetAttachment(int index) const = 0;
    // A new request of the session for attachment i.
    virtual GCObject* RequestAttachment(int index) = 0;

    Event<MailMessageModel, EventArgs>& Changed() { return m_changed; }

    virtual void RaiseChanged(EventArgs& args);

    void Trace() override;

protected:
    ~MailMessageModel() override = default;

private:
    Event<MailMessageModel, EventArgs> m_changed;
};

} // namespace Corvanth
