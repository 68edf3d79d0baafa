/*
 * Splits a line at its first space into a command and a trimmed message, then goes one of two
 * ways: lines whose command is empty, starts with an unlisted letter or is a named exception go
 * out without lowering or trimming, the others are rebuilt piece by piece. The writers append in
 * blocks through a fixed stack buffer, so its size does not limit the line. Narrow output loses
 * what Latin-1 lacks, while wide output keeps every unit.
 */
#include "ChatLine.h"

#include "net/wire/opacket.h"

#include <algorithm>
#include <cstdint>

namespace Corvanth
{
namespace
{

constexpr std::u16string_view kSpaces = u" \t\r\n\v\f";

std::u16string_view TrimView(std::u16string_view text)
{
    const std::size_t first = text.find_first_not_of(kSpaces);
    if (first == std::u16string_view::npos)
        return {};
    // The text holds a non-space here, so the last search succeeds: "  hi " has first 2 and last
    // 3, a length of 2.
    return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

char16_t LowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}

// Characters 256 and above become "?".
void WriteLatin1(std::u16string_view text, opacket& packet)
{
    std::uint8_t buffer[512];
    while (!text.empty())
    {
        const std::size_t count = std::min(text.size(), sizeof buffer);
        for (std::size_t i = 0; i < count; ++i)
            buffer[i] = text[i] < 256 ? static_cast<std::uint8_t>(text[i]) : '?';
        packet.WriteBytes(buffer, static_cast<std::uint32_t>(count));
        text.remove_prefix(count);
    }
}

void WriteLowered(std::u16string_view command, opacket& packet)
{
    std::uint8_t buffer[512];
    while (!command.empty())
    {
        const std::size_t count = std::min(command.size(), sizeof buffer);
        for (std::size_t i = 0; i < count; ++i)
        {
            const char16_t unit = LowerAscii(command[i]);
            buffer[i] = unit < 256 ? static_cast<std::uint8_t>(unit) : '?';
        }
        packet.WriteBytes(buffer, static_cast<std::uint32_t>(count));
        command.remove_prefix(count);
    }
}

void WriteWide(std::u16string_view text, opacket& packet)
{
    std::uint8_t buffer[512];
    while (!text.empty())
    {
        // A unit takes two bytes, low byte first, so a block holds 256 units; U+0416 goes out as
        // 0x16, 0x04.
        const std::size_t count = std::min(text.size(), sizeof buffer / 2);
        for (std::size_t i = 0; i < count; ++i)
        {
            buffer[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
            buffer[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
        }
        packet.WriteBytes(buffer, static_cast<std::uint32_t>(2 * count));
        text.remove_prefix(count);
    }
}

bool EqualsLowered(std::u16string_view command, std::u16string_view lowered)
{
    if (command.size() != lowered.size())
        return false;
    for (std::size_t i = 0; i < command.size(); ++i)
        if (LowerAscii(command[i]) != lowered[i])
            return false;
    return true;
}

} // namespace

void ChatLine::Write(std::u16string_view line, opacket& packet)
{
    const std::size_t space = line.find(u' ');
    const std::u16string_view command = line.substr(0, space);
    std::u16string_view message =
        space == std::u16string_view::npos ? std::u16string_view() : TrimView(line.substr(space + 1));
    // The three words would otherwise match by their first letter; an empty command means the line
    // is empty or starts with a space.
    const bool asTyped = command.empty() || EqualsLowered(command, u"aura") ||
                         EqualsLowered(command, u"gm") || EqualsLowered(command, u"who");
    const char16_t first = command.empty() ? u'\0' : LowerAscii(command.front());
    std::u16string_view name;
    bool tell = false;
    // The first letter alone decides, so "Say  Hello " becomes "say Hello" and "S  Hello " becomes
    // "s Hello".
    switch (asTyped ? u'\0' : first)
    {
    case u'a':
    case u'b':
    case u'e':
    case u'g':
    case u's':
    case u'w':
    case u'y':
        break;
    case u't':
    {
        tell = true;
        // Only the first word after the command is the name: "Tell Bob  hi" ends as "tell Bob hi".
        // The name keeps its case.
        const std::size_t nameEnd = message.find(u' ');
        name = message.substr(0, nameEnd);
        message = nameEnd == std::u16string_view::npos ? std::u16string_view()
                                                       : TrimView(message.substr(nameEnd + 1));
        break;
    }
    default:
        WriteLatin1(line, packet);
        return;
    }
    WriteLowered(command, packet);
    if (tell)
    {
        packet.WriteByte(' ');
        WriteLatin1(name, packet);
    }
    if (message.empty())
        return;
    packet.WriteByte(' ');
    // The wide marker starts with byte 1, so a message that begins with U+0001 must go wide or it
    // would look like one.
    bool narrow = message.front() != u'\u0001';
    for (std::size_t i = 0; narrow && i < message.size(); ++i)
        narrow = message[i] < 256;
    if (narrow)
    {
        WriteLatin1(message, packet);
        return;
    }
    static constexpr std::uint8_t kWideMarker[] = {1, 0, 0};
    packet.WriteBytes(kWideMarker, sizeof kWideMarker);
    WriteWide(message, packet);
}

} // namespace Corvanth
