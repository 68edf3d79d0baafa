/*
 * Turns a localisable message with a named colour into display text and colour spans.
 * ParseChatText formats the message with its values escaped, then parses the result over the
 * message's own colour, which is looked up by name on each call.
 */
#include "GameMessage.h"

#include "core/Exceptions.h"
#include "platform/text/EscapedString.h"

#include <stdexcept>

namespace Corvanth
{

namespace
{
// The index is the MessageKind value, so the order must follow the enum: "Status" at index 1 is
// MessageKind::Status.
constexpr std::string_view kKindTexts[] = {"Chat", "Status"};
} // namespace

GameMessage::GameMessage(MessageText message)
    : GameMessage(std::move(message), "White", static_cast<std::int32_t>(MessageKind::Status))
{
}

// The kind is stored unchecked; one outside the table throws only once it reaches KindToText.
GameMessage::GameMessage(MessageText message, std::string colorName, std::int32_t kind)
    : m_message(std::move(message)), m_colorName(std::move(colorName)), m_kind(kind)
{
}

Color GameMessage::GetColor(StorageObject* colorTable) const
{
    Color color;
    ColorFromStorage(m_colorName, colorTable, color);
    return color;
}

std::int32_t GameMessage::KindFromText(std::string_view s)
{
    for (std::size_t kind = 0; kind < std::size(kKindTexts); ++kind)
    {
        if (s == kKindTexts[kind])
            return static_cast<std::int32_t>(kind);
    }
    throw std::invalid_argument("s: Not a valid message type.");
}

std::string GameMessage::KindToText(std::int32_t value)
{
    if (value < 0 || static_cast<std::size_t>(value) >= std::size(kKindTexts))
        throw std::invalid_argument("value: Not a valid message type.");
    return std::string(kKindTexts[value]);
}

void ParseChatText(Localizer* localizer, const GameMessage& message, StorageObject* colorTable,
                   std::u16string& text, ColorSpans& spans)
{
    if (localizer == nullptr)
        ThrowNullPointerException("localizer");
    if (colorTable == nullptr)
        ThrowNullPointerException("colorTable");
    // Only the values are escaped, not the language text around them, so markup such as
    // "^p(Green)" works in the pattern but shows literally in a value.
    const std::u16string escaped = message.GetMessage().Format(localizer, [](std::u16string_view value)
                                                               { return EscapedString::Escape(value); });
    EscapedString::Parse(colorTable, escaped, text, spans, message.GetColor(colorTable));
}

} // namespace Corvanth
