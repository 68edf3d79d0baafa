/*
 * Decodes fields from the front of a fixed payload buffer, with one read position that the readers
 * share and advance. Number readers are built on ReadByte and PeekByte, which report and yield 0
 * at the end, while string and subpacket readers take a whole run of bytes through Take. Larger
 * number forms are composed from smaller ones, so the bytes must be read in exactly the order
 * written here. Out-of-range numbers are reported and clamped, so a damaged packet still gives a
 * value and decoding goes on.
 */
#include "ipacket.h"

#include "core/Exceptions.h"
#include "core/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Corvanth
{

namespace
{
// Highest values the plain short, the medium and the long may yield; a larger decoded number is
// reported and replaced by its limit.
constexpr std::uint32_t kShortLimit = 32767;
constexpr std::uint32_t kMediumLimit = 8000000;
constexpr std::uint32_t kLongLimit = 2000000000;
} // namespace

ipacket::ipacket() = default;

ipacket::ipacket(std::uint8_t channel, const void* bytes, std::uint32_t count) : m_channel(channel)
{
    Load(count, count, bytes);
}

ipacket::ipacket(std::uint32_t availableCount, std::uint32_t declaredLength, const void* bytes)
{
    Load(availableCount, declaredLength, bytes);
}

void ipacket::Report(const char* message)
{
    std::printf("ipacket error: %s\n", message);
}

// The length becomes the declared one even when fewer bytes are available: 3 available and 5
// declared copies 3, zeroes 2 and sets the length to 5. The channel is left alone, and a null
// pointer throws even for a count of 0.
void ipacket::Load(std::uint32_t availableCount, std::uint32_t declaredLength, const void* bytes)
{
    if (bytes == nullptr)
        ThrowNullPointerException("##variable");
    if (declaredLength > kMaxPayload)
    {
        Report("Packet length was above the maximum. The packet was truncated.");
        declaredLength = kMaxPayload;
    }
    const std::uint32_t copied = std::min(availableCount, declaredLength);
    std::memcpy(m_payload, bytes, copied);
    std::memset(m_payload + copied, 0, declaredLength - copied);
    m_length = declaredLength;
    // A reload may be shorter than what was already read.
    m_readPosition = std::min(m_readPosition, m_length);
}

// The payload bytes stay in the buffer; a length of 0 is what keeps the readers away from them.
void ipacket::Clear()
{
    m_channel = 0;
    m_readPosition = 0;
    m_length = 0;
}

// A shortage is not reported here; the caller learns of it from the returned count. The start
// pointer refers to the payload itself, so nothing is copied.
std::uint32_t ipacket::Take(std::uint32_t count, const std::uint8_t*& start)
{
    const std::uint32_t taken = std::min(count, GetRemaining());
    start = m_payload + m_readPosition;
    m_readPosition += taken;
    return taken;
}

std::uint8_t ipacket::ReadByte()
{
    if (m_readPosition >= m_length)
    {
        Report("Packet is too short. Unable to read even a single byte more.");
        return 0;
    }
    return m_payload[m_readPosition++];
}

std::uint8_t ipacket::PeekByte()
{
    if (m_readPosition >= m_length)
    {
        Report("Packet is too short. Unable to peek even a single byte more.");
        return 0;
    }
    return m_payload[m_readPosition];
}

bool ipacket::ReadBool()
{
    return ReadByte() != 0;
}

// Low byte first: 34 12 gives 0x1234. The bytes are read in separate statements because C++ does
// not fix the order of two calls inside one such expression.
std::uint16_t ipacket::ReadWord()
{
    const std::uint32_t low = ReadByte();
    const std::uint32_t high = ReadByte();
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t ipacket::ReadUInt24()
{
    const std::uint32_t b0 = ReadByte();
    const std::uint32_t b1 = ReadByte();
    const std::uint32_t b2 = ReadByte();
    return b0 | (b1 << 8) | (b2 << 16);
}

std::uint32_t ipacket::ReadUInt32()
{
    const std::uint32_t b0 = ReadByte();
    const std::uint32_t b1 = ReadByte();
    const std::uint32_t b2 = ReadByte();
    const std::uint32_t b3 = ReadByte();
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

void ipacket::ReadRaw16(std::uint16_t* value)
{
    if (value == nullptr)
        ThrowNullPointerException("value");
    // Bytes missing at the end stay 0 and, unlike in ReadWord, are not reported.
    std::uint8_t bytes[2] = {0, 0};
    const std::uint8_t* start = nullptr;
    const std::uint32_t taken = Take(2, start);
    std::memcpy(bytes, start, taken);
    *value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint16_t ipacket::ReadPlainShortCode()
{
    const std::uint32_t first = ReadByte();
    const std::uint32_t second = ReadByte();
    // Low byte first, so 2C 01 gives 300; 00 80 gives 32768 and is clamped to 32767.
    const std::uint32_t value = first + second * 256;
    if (value > kShortLimit)
    {
        Report("Received a Velmor short >= 32,768.");
        return kShortLimit;
    }
    return static_cast<std::uint16_t>(value);
}

std::uint16_t ipacket::ReadShortCode(PacketForm form)
{
    if (form == PacketForm::Plain)
        return ReadPlainShortCode();
    // The top bit of the first byte marks the one-byte form: 85 gives 5. Otherwise two bytes
    // follow with the high one first, the reverse of the plain form: 01 2C gives 300. Peeking
    // leaves the first byte to be read again as the high one, and at the end it yields 0, so the
    // position is not moved past the length.
    const std::uint32_t first = PeekByte();
    if (first & 0x80)
    {
        ++m_readPosition;
        return static_cast<std::uint16_t>(first & 0x7F);
    }
    const std::uint32_t high = ReadByte();
    const std::uint32_t low = ReadByte();
    return static_cast<std::uint16_t>(high * 256 + low);
}

std::uint16_t ipacket::ReadShort(PacketForm form)
{
    return ReadShortCode(form);
}

std::int16_t ipacket::ReadSignedShort(PacketForm form)
{
    const std::int32_t code = ReadShortCode(form);
    if (code < 16384)
        return static_cast<std::int16_t>(code);
    // Codes from 16384 up stand for negatives: 16384 gives -1 and 32767 gives -16384.
    return static_cast<std::int16_t>(16383 - code);
}

std::uint32_t ipacket::ReadMedium(PacketForm form)
{
    std::uint32_t value;
    if (form == PacketForm::Plain)
    {
        const std::uint32_t high = ReadByte();
        // The high byte counts units of 32768, because a plain short carries 15 bits: 1 followed
        // by a short of 5 gives 32773.
        value = high * 32768 + ReadPlainShortCode();
    }
    else
    {
        const std::uint32_t high = ReadShortCode(PacketForm::Compact);
        value = high * 256 + ReadByte();
    }
    if (value > kMediumLimit)
    {
        Report("Received a Velmor medium > 8,000,000.");
        return kMediumLimit;
    }
    return value;
}

std::uint32_t ipacket::ReadLong()
{
    const std::uint32_t high = ReadByte();
    // Cannot overflow 32 bits: the medium is already clamped, so the largest sum is 255 *
    // 8,000,000 + 8,000,000 = 2,048,000,000, which the limit below then cuts.
    const std::uint32_t value = high * 8000000 + ReadMedium(PacketForm::Plain);
    if (value > kLongLimit)
    {
        Report("Received a Velmor long > 2,000,000,000.");
        return kLongLimit;
    }
    return value;
}

std::uint32_t ipacket::ReadInt32Form(PacketForm form)
{
    if (form == PacketForm::Plain)
        return ReadUInt32();
    const std::uint32_t first = ReadByte();
    const std::uint32_t second = ReadByte();
    const std::uint32_t third = ReadByte();
    // A set top bit means three bytes instead of four. The most significant byte comes first and
    // the rest run from low to high: 81 02 00 gives 65536 + 2 = 65538.
    if (first & 0x80)
        return (first & 0x7F) * 65536 + third * 256 + second;
    const std::uint32_t fourth = ReadByte();
    return first * 16777216u + fourth * 65536 + third * 256 + second;
}

std::string ipacket::ReadString(std::uint32_t count)
{
    return std::string(ReadStringView(count));
}

std::string_view ipacket::ReadStringView(std::uint32_t count)
{
    const std::uint8_t* start = nullptr;
    // The position moves past the whole field before the NULs are trimmed, so trimming does not
    // shift the next field. NULs inside the text are kept.
    std::uint32_t taken = Take(count, start);
    // The zero padding of a short field would be cut again with the trailing NULs.
    while (taken > 0 && start[taken - 1] == 0)
        --taken;
    return std::string_view(reinterpret_cast<const char*>(start), taken);
}

std::string ipacket::ReadRestAsString()
{
    return ReadString(GetRemaining());
}

std::u16string ipacket::ReadWideChars(std::uint32_t count)
{
    // No field can hold more units than a whole payload has bytes.
    count = std::min(count, kMaxPayload);
    std::u16string text;
    text.reserve(count);
    // Units past the end read as 0, so the text still has count units, with a report for each
    // missing byte.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t low = ReadByte();
        const std::uint32_t high = ReadByte();
        text.push_back(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

ipacket ipacket::ReadSubpacket()
{
    return ReadSubpacket(ReadShortCode(PacketForm::Compact));
}

ipacket ipacket::ReadSubpacket(std::uint32_t length)
{
    const std::uint8_t* start = nullptr;
    const std::uint32_t taken = Take(length, start);
    // The declared length is kept and the missing tail zeroed, so the subpacket has its full size
    // up to the payload maximum. It is an independent copy on channel 0.
    return ipacket(taken, length, start);
}

std::string ipacket::ReadLengthString()
{
    return std::string(ReadLengthStringView());
}

std::string_view ipacket::ReadLengthStringView()
{
    // Same result as reading the rest of the subpacket, without copying one.
    return ReadStringView(ReadShortCode(PacketForm::Compact));
}

std::u16string ipacket::ReadUtf8String()
{
    const std::string bytes = ReadLengthString();
    // Even lenient decoding refuses overlong forms and a cut four-byte sequence; a packet
    // reader must not throw, so such a text is reported and read as empty.
    try
    {
        return DecodeUtf8(bytes.data(), bytes.size(), true);
    }
    catch (const UnicodeException& error)
    {
        Report(error.what());
        return std::u16string();
    }
}

std::u16string ipacket::ReadChatValue()
{
    return TryReadChatValue().value_or(std::u16string());
}

std::optional<std::u16string> ipacket::TryReadChatValue()
{
    // 'X' prefixes are skipped in a loop: a peer can chain any number of them.
    for (;;)
    {
        // Past the last byte the tag reads as 0 and falls to the default case, so a chain of
        // prefixes ends with the packet.
        const std::uint8_t tag = ReadByte();
        switch (tag)
        {
        case 'I':
            return UIntToWString(ReadLong());
        case 'i':
            return UIntToWString(ReadPlainShortCode());
        case 'S':
            // 'S' has a count byte and two bytes per character; 's' below has one byte per
            // character, widened without decoding.
            return ReadWideChars(ReadByte());
        case 's':
        {
            const std::uint32_t count = ReadByte();
            std::u16string text;
            text.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i)
                text.push_back(static_cast<char16_t>(ReadByte()));
            return text;
        }
        case 'X':
            ReadPlainShortCode();
            continue;
        default:
            // An empty packet leaves the position at 0, where decrementing would wrap the unsigned
            // value.
            if (m_readPosition == 0)
                Report("Unable to rewind even a single byte. The read pointer is at the start.");
            else
                --m_readPosition;
            Report("Unrecognized chat token type.");
            return std::nullopt;
        }
    }
}

// XORs each byte with its one-based index modulo 256: the first with 1, the 256th with 0. It
// covers the whole payload whatever the read position, so it belongs before the first read, and a
// second call restores the earlier bytes.
void ipacket::Unscramble()
{
    for (std::uint32_t i = 0; i < m_length; ++i)
        m_payload[i] ^= static_cast<std::uint8_t>((i + 1) & 0xFF);
}

} // namespace Corvanth
