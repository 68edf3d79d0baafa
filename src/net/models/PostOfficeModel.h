#pragma once
// Writing a letter: recipient, subject, message and five attachment slots; Send writes
// channel 100 byte 3 with the letter. Main thread only.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/GCObject.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class PostOfficeModel : public virtual GCObject
{
public:
    virtual void SetRecipient(const std::u16string& recipient) = 0;
    virtual void SetSubject(const std::u16string& subject) = 0;
    virtual void SetMessage(const std::u16string& message) = 0;
    virtual bool CanAttach(GCObject* object) const = 0;
    virtual int GetAttachmentCount() const = 0;
    // "item: Cannot mail item." for an object CanAttach refuses.
    virtual void SetAttachment(int index, GCObject* item) = 0;
    // 0 for a citizen, else the sum of min(value / 20 + 25, 250,000) over the attachments.
    virtual std::int64_t GetPostage() const = 0;
    // The sending request, or null with "All fields must be filled out." for an empty recipient.
    virtual GCObject* Send(std::string& error) = 0;

    Event<PostOfficeModel, EventArgs>& Changed() { return m_changed; }
    Event<PostOfficeModel, TextEventArgs>& Replied() { return m_replied; }

    virtual void RaiseChanged(EventArgs& args);
    virtual void RaiseReplied(TextEventArgs& args);

    void Trace() override;

protected:
    ~PostOfficeModel() override = default;

private:
    Event<PostOfficeModel, EventArgs> m_changed;
    Event<PostOfficeModel, TextEventArgs> m_replied;
};

} // namespace Corvanth
