/*
 * Attaches a message to a list entry through a tag value and later searches a container's children
 * for it. The message is kept as a plain GCObject, so it is left to the caller's matcher to know
 * its real type.
 */
#include "MailMessageItem.h"

#include "core/GC.h"
#include "gui/Control.h"
#include "gui/Element.h"

namespace Corvanth
{

const TagKey MailMessageTag("MailMessage");

void MailMessageTagValue::Trace()
{
    // The tag value holds a raw pointer; without this call the collector would not see the message
    // through its entry.
    GC::AddRoot(m_message);
}

void SetMailMessage(Control* entry, GCObject* message)
{
    entry->SetTagValue(MailMessageTag, GC::New<MailMessageTagValue>(message));
}

GCObject* GetMailMessage(Control* entry)
{
    if (!entry->GetTagValues().Has(MailMessageTag))
        return nullptr;
    auto* value = dynamic_cast<MailMessageTagValue*>(entry->GetTagValue(MailMessageTag));
    return value != nullptr ? value->GetMessage() : nullptr;
}

bool FocusMailMessageItem(Element* listContainer, const MailMessageMatcher& matches, std::int64_t messageId)
{
    if (listContainer == nullptr || !matches)
        return false;
    for (std::size_t index = 0; index < listContainer->GetChildCount(); ++index)
    {
        auto* entry = dynamic_cast<Control*>(listContainer->GetChild(index));
        GCObject* message = entry != nullptr ? GetMailMessage(entry) : nullptr;
        // Children that are no Control or carry no message are passed over, so the matcher is not
        // called with null.
        if (message == nullptr || !matches(message, messageId))
            continue;
        if (Element* parent = entry->GetParentElement())
            Element::FocusChild(parent, entry);
        return true;
    }
    return false;
}

} // namespace Corvanth
