#pragma once
// The entry controls of a mail message list carry their message as the named object
// "MailMessage"; FocusMailMessageItem finds and focuses the entry of one message. Main thread.

#include "core/TagValue.h"

#include <cstdint>
#include <functional>

namespace Corvanth
{

class Control;
class Element;

extern const TagKey MailMessageTag;

// The message an entry control holds.
class MailMessageTagValue final : public TagValue
{
public:
    explicit MailMessageTagValue(GCObject* message) : m_message(message) {}

    GCObject* GetMessage() const { return m_message; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(MailMessageTagValue); }

private:
    GCObject* m_message;
};

// Stores the message under "MailMessage" of the entry control.
void SetMailMessage(Control* entry, GCObject* message);
// The message of the entry control, or null.
GCObject* GetMailMessage(Control* entry);

// Focuses, through its parent, the first child of the list container whose message the matcher
// accepts for the identifier; false when none does.
using MailMessageMatcher = std::function<bool(GCObject* message, std::int64_t messageId)>;
bool FocusMailMessageItem(Element* listContainer, const MailMessageMatcher& matches, std::int64_t messageId);

} // namespace Corvanth
