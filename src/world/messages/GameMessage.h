#pragma once
// A message from the game for the player, with the colour it is shown in and where it belongs
// (the chat history or the status line), and its conversion into coloured display text. Plain
// values; main thread.

#include "platform/color/Color.h"
#include "platform/color/ColorSpans.h"
#include "MessageText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class Localizer;
class StorageObject;

enum class MessageKind : std::int32_t
{
    Chat = 0,
    Status = 1,
};

class GameMessage
{
public:
    // Colour "White", kind Status.
    explicit GameMessage(MessageText message);
    GameMessage(MessageText message, std::string colorName, std::int32_t kind);

    const MessageText& GetMessage() const { return m_message; }
    std::string GetColorName() const { return m_colorName; }
    std::int32_t GetKind() const { return m_kind; }
    // The colour named by the colour name, read from the colour table.
    Color GetColor(StorageObject* colorTable) const;

    // "Chat" 0, "Status" 1 (exact); anything else throws std::invalid_argument.
    static std::int32_t KindFromText(std::string_view s);
    static std::string KindToText(std::int32_t value);

private:
    MessageText m_message;
    std::string m_colorName;
    std::int32_t m_kind;
};

// The message formatted in the current language, every placeholder value escaped so that it
// shows literally, then parsed from colour markup into plain text and spans over the message's
// own colour. A null localizer or colour table throws the argument-null error.
void ParseChatText(Localizer* localizer, const GameMessage& message, StorageObject* colorTable,
                   std::u16string& text, ColorSpans& spans);

} // namespace Corvanth
