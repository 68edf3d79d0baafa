/*
 * Runs typed chat lines through ChatLine::Write and compares the packet's bytes with expected
 * ones. Encode supplies the actual bytes, while Narrow and operator+ assemble the expected ones
 * from narrow text and raw wide-form bytes. The table covers which command words are lowered,
 * where spaces are trimmed and how characters outside Latin-1 are sent.
 */
#include "game/session/commands/ChatLine.h"

#include "net/wire/GameChannels.h"
#include "net/wire/opacket.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(std::u16string_view line)
{
    opacket packet(kChannelChatLine);
    ChatLine::Write(line, packet);
    return Bytes(packet.GetData(), packet.GetData() + packet.GetLength());
}

Bytes Narrow(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(ChatLineTest, CommandsAreLoweredAndMessagesTrimmedOrSentAsTyped)
{
    struct Case
    {
        std::u16string line;
        Bytes expected;
    };
    // In a say or tell message, a character outside Latin-1 or the control character 1 switches
    // the text to a wide form: the bytes 1, 0, 0, then two bytes per character, low byte first.
    // The last expected text is split after \xf6 because a following "b" would be read as part of
    // the hex escape.
    const Case cases[] = {
        {u"Say Hello", Narrow("say Hello")},
        {u"TELL Bob  hi  ", Narrow("tell Bob hi")},
        {u"tell Bob", Narrow("tell Bob")},
        {u"Who", Narrow("Who")},
        {u"GM x  y", Narrow("GM x  y")},
        {u"AURA On", Narrow("AURA On")},
        {u"s", Narrow("s")},
        {u"", {}},
        {u"Look  Around ", Narrow("Look  Around ")},
        {u" say hi", Narrow(" say hi")},
        {u"y   ", Narrow("y")},
        {u"Emote waves", Narrow("emote waves")},
        {u"say caf\u00e9", Narrow("say caf\xe9")},
        // Outside Latin-1 the narrow form has "?".
        {u"look \u0416", Narrow("look ?")},
        {u"say \u0416a", Narrow("say ") + Bytes{1, 0, 0, 0x16, 0x04, 'a', 0}},
        {u"say \u0001hi", Narrow("say ") + Bytes{1, 0, 0, 1, 0, 'h', 0, 'i', 0}},
        {u"T B\u00f6b \u20ac", Narrow("t B\xf6") + Narrow("b ") + Bytes{1, 0, 0, 0xAC, 0x20}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.line.begin(), test.line.end()));
        EXPECT_EQ(Encode(test.line), test.expected);
    }
}

} // namespace
} // namespace Corvanth
