/*
 * Builds a message's text by looking up its key as a pattern and replacing each known "{Name}"
 * with the value stored under that name. Plain text takes the same path, as the value of the empty
 * name.
 */
#include "MessageText.h"

#include "core/Exceptions.h"
#include "data/storage/Localizer.h"

namespace Corvanth
{

MessageText::MessageText(std::string key) : m_key(std::move(key)) {}

MessageText MessageText::FromPlainText(std::u16string_view text)
{
    MessageText message;
    message.AddValue(u"", text);
    return message;
}

void MessageText::AddValue(std::u16string_view name, std::u16string_view value)
{
    m_values.emplace(std::u16string(name), std::u16string(value));
}

void MessageText::Format(Localizer* localizer, const ValueEscape& escape, std::u16string& text) const
{
    if (localizer == nullptr)
        ThrowNullPointerException("localizer");
    // Without a pattern, "{}" asks for the empty name, which is where FromPlainText puts its text.
    std::u16string pattern = m_key.empty() ? std::u16string() : localizer->LookupParts(m_key);
    if (pattern.empty())
        pattern = u"{}";

    // One pass over the localised text: inserted values are never searched again, so a value
    // from the server that holds "{Other}" shows literally instead of pulling in another value.
    text.clear();
    text.reserve(pattern.size());
    std::size_t position = 0;
    while (position < pattern.size())
    {
        const std::size_t open = pattern.find(u'{', position);
        const std::size_t close = open == std::u16string::npos ? open : pattern.find(u'}', open + 1);
        // With no complete placeholder left, the append after the loop copies the rest as it
        // stands.
        if (close == std::u16string::npos)
            break;
        const auto found = m_values.find(pattern.substr(open + 1, close - open - 1));
        // An unknown name gives up only its opening brace, and the search resumes right behind it.
        // In "{{Message}}" the first lookup is "{Message"; it fails, "{" is copied, and then
        // "{Message}" is filled.
        if (found == m_values.end())
        {
            text.append(pattern, position, open + 1 - position);
            position = open + 1;
            continue;
        }
        text.append(pattern, position, open - position);
        text += escape ? escape(found->second) : found->second;
        position = close + 1;
    }
    text.append(pattern, position, std::u16string::npos);
}

std::u16string MessageText::Format(Localizer* localizer, const ValueEscape& escape) const
{
    std::u16string text;
    Format(localizer, escape, text);
    return text;
}

} // namespace Corvanth
