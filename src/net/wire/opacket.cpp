/*
 * Builds an outgoing payload in a fixed array, one field after another. The writers all end in
 * WriteByte, WriteFill or WriteBytes, the places that check the free space and advance m_length,
 * so the length never passes kMaxPayload. Shorts, mediums and longs are clamped before they are
 * split into bytes; text goes out raw, padded to a width, or behind a length prefix. Scramble
 * belongs after the last field.
 */
#include "opacket.h"

#include "core/Exceptions.h"
#include "core/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Corvanth
{

namespace
{
constexpr std::uint32_t kShortLimit = 32767;
constexpr std::uint32_t kMediumLimit = 8000000;
constexpr std::uint32_t kLongLimit = 2000000000;
constexpr std::uint32_t kFixedWideUnits = 12;
} // namespace

void opacket::Report(const char* message)
{
    std::printf("opacket error: %s\n", message);
}

void opacket::Clear()
{
    m_channel = 0;
    m_length = 0;
}

void opacket::WriteByte(std::uint8_t value)
{
    if (m_length >= kMaxPayload)
    {
        Report("Packet is too long to write even a single byte more.");
        return;
    }
    m_payload[m_length++] = value;
}

void opacket::WriteBool(bool value)
{
    WriteByte(value ? 1 : 0);
}

// Stores what fits, then reports once for each byte left over, as single WriteByte calls would:
// with 3 bytes free and a count of 5 it stores 3 and prints two lines.
void opacket::WriteFill(std::uint8_t value, std::uint32_t count)
{
    const std::uint32_t fits = std::min(count, kMaxPayload - m_length);
    std::memset(m_payload + m_length, value, fits);
    m_length += fits;
    for (std::uint32_t i = fits; i < count; ++i)
        Report("Packet is too long to write even a single byte more.");
}

// Null is accepted only with a zero count, and memcpy is then skipped because it must not be given
// a null pointer. With 10 bytes free and a count of 25, the first 10 are stored and one line is
// reported.
void opacket::WriteBytes(const void* bytes, std::uint32_t count)
{
    if (bytes == nullptr && count != 0)
        ThrowNullPointerException("##variable");
    const std::uint32_t space = kMaxPayload - m_length;
    if (count > space)
    {
        if (space == 0)
        {
            Report("Packet is too long to write more.");
            return;
        }
        Report("Packet is too long. Write will be truncated.");
        count = space;
    }
    if (count != 0)
        std::memcpy(m_payload + m_length, bytes, count);
    m_length += count;
}

void opacket::WriteUInt24(std::uint32_t value)
{
    WriteByte(static_cast<std::uint8_t>(value));
    WriteByte(static_cast<std::uint8_t>(value >> 8));
    WriteByte(static_cast<std::uint8_t>(value >> 16));
}

void opacket::WriteUInt32(std::uint32_t value)
{
    WriteUInt24(value);
    WriteByte(static_cast<std::uint8_t>(value >> 24));
}

void opacket::WriteShort(std::uint16_t value)
{
    WriteShortForm(value, PacketForm::Plain);
}

// Plain puts the low byte first. Compact stores 0 to 127 in one byte with the top bit set, so 5
// becomes 0x85, and larger values high byte first, so 300 becomes 0x01 0x2C. The clamp to 32,767
// keeps the top bit of that high byte clear, which tells the two sizes apart.
void opacket::WriteShortForm(std::uint16_t value, PacketForm form)
{
    if (value > kShortLimit)
    {
        Report("Velmor shorts must be < 32,768.");
        value = kShortLimit;
    }
    if (form == PacketForm::Plain)
    {
        WriteByte(static_cast<std::uint8_t>(value & 0xFF));
        WriteByte(static_cast<std::uint8_t>(value >> 8));
    }
    else if (value <= 127)
    {
        WriteByte(static_cast<std::uint8_t>(value | 0x80));
    }
    else
    {
        WriteByte(static_cast<std::uint8_t>(value >> 8));
        WriteByte(static_cast<std::uint8_t>(value & 0xFF));
    }
}

// Sends the multiple of 32,768 and then the 15-bit rest: 100,000 gives 3 and 1,696, stored as 0x03
// 0xA0 0x06. At the limit the first byte is 244, so it still fits.
void opacket::WriteMedium(std::uint32_t value)
{
    if (value > kMediumLimit)
    {
        Report("Velmor mediums must be <= 8,000,000.");
        value = kMediumLimit;
    }
    WriteByte(static_cast<std::uint8_t>(value / 32768));
    WriteShort(static_cast<std::uint16_t>(value & 0x7FFF));
}

// The same scheme one step up: 20,000,000 gives 2 and a medium of 4,000,000. The limit gives a
// first byte of 250.
void opacket::WriteLong(std::uint32_t value)
{
    if (value > kLongLimit)
    {
        Report("Velmor longs must be <= 2,000,000,000.");
        value = kLongLimit;
    }
    WriteByte(static_cast<std::uint8_t>(value / 8000000));
    WriteMedium(value % 8000000);
}

void opacket::WriteText(std::string_view text)
{
    // A text longer than any payload is cut by the size limit below anyway.
    WriteBytes(text.data(), static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), kMaxPayload + 1)));
}

void opacket::WriteString(std::string_view text, std::uint32_t width, std::uint8_t pad)
{
    if (text.size() > width)
    {
        Report("String contains more ANSI chars than the field allows. Truncating.");
        WriteBytes(text.data(), width);
        return;
    }
    WriteBytes(text.data(), static_cast<std::uint32_t>(text.size()));
    WriteFill(pad, width - static_cast<std::uint32_t>(text.size()));
}

void opacket::WriteWideChars(std::u16string_view text)
{
    for (const char16_t unit : text)
    {
        WriteByte(static_cast<std::uint8_t>(unit & 0xFF));
        WriteByte(static_cast<std::uint8_t>(unit >> 8));
    }
}

void opacket::WriteFixedWideString(std::u16string_view text)
{
    if (text.size() > kFixedWideUnits)
    {
        Report("String contains more Unicode chars than the field allows. Truncating.");
        text = text.substr(0, kFixedWideUnits);
    }
    WriteWideChars(text);
    WriteFill(0, 2 * (kFixedWideUnits - static_cast<std::uint32_t>(text.size())));
}

void opacket::WriteSubpacket(const void* bytes, std::uint32_t count)
{
    if (bytes == nullptr && count != 0)
        ThrowNullPointerException("##variable");
    if (count > kShortLimit)
    {
        Report("Subpacket is too long. Truncating.");
        count = kShortLimit;
    }
    WriteShortForm(static_cast<std::uint16_t>(count), PacketForm::Compact);
    WriteBytes(bytes, count);
}

void opacket::WriteSubpacket(const opacket& packet)
{
    WriteSubpacket(packet.m_payload, packet.m_length);
}

void opacket::WriteLengthString(std::string_view text)
{
    // Capping at one above the limit keeps the cast from wrapping, yet lets WriteSubpacket notice
    // and report an oversize text.
    WriteSubpacket(text.data(),
                   static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), kShortLimit + 1)));
}

void opacket::WriteUtf8String(std::u16string_view text)
{
    WriteLengthString(ToUtf8(text));
}

void opacket::WriteChatText(std::u16string_view text)
{
    std::u16string clean = SanitizeText(text, true, true);
    // A leading 1 would make the server take the text for the wide form.
    if (!clean.empty() && clean[0] == u'\x0001')
        clean[0] = u' ';
    clean = Trim(clean);
    if (IsAsciiText(clean))
    {
        for (const char16_t unit : clean)
            WriteByte(static_cast<std::uint8_t>(unit));
        return;
    }
    // The bytes 1, 0, 0 announce two-byte units; the ASCII form above carries no marker.
    WriteByte(1);
    WriteByte(0);
    WriteByte(0);
    WriteWideChars(clean);
}

// XORs each byte with its one-based position modulo 256, so index 0 uses 1 and index 255 uses 0. A
// second call undoes the first, and bytes appended afterwards stay unscrambled.
void opacket::Scramble()
{
    for (std::uint32_t i = 0; i < m_length; ++i)
        m_payload[i] ^= static_cast<std::uint8_t>((i + 1) & 0xFF);
}

} // namespace Corvanth
