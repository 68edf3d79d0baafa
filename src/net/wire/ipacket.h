#pragma once
// A received packet: channel byte and up to 32,767 payload bytes, read field by field from the
// front. A plain value (no heap memory). Readers never throw on damaged data: they report one
// line on standard output and yield clamped values or zeros. Owned by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Corvanth
{

// The two number forms of the wire; plain is the default everywhere.
enum class PacketForm
{
    Plain,
    Compact
};

class ipacket
{
public:
    static constexpr std::uint32_t kMaxPayload = 32767;

    ipacket();
    ipacket(std::uint8_t channel, const void* bytes, std::uint32_t count);
    // Channel 0; the available count and the declared length given separately.
    ipacket(std::uint32_t availableCount, std::uint32_t declaredLength, const void* bytes);

    void Load(std::uint32_t availableCount, std::uint32_t declaredLength, const void* bytes);
    void Clear();
    void Rewind() { m_readPosition = 0; }

    std::uint8_t GetChannel() const { return m_channel; }
    void SetChannel(std::uint8_t channel) { m_channel = channel; }
    const std::uint8_t* GetData() const { return m_payload; }
    std::uint32_t GetLength() const { return m_length; }
    const std::uint8_t* GetReadPointer() const { return m_payload + m_readPosition; }
    std::uint32_t GetReadPosition() const { return m_readPosition; }
    std::uint32_t GetRemaining() const { return m_length - m_readPosition; }
    bool HasMore() const { return m_readPosition < m_length; }

    std::uint8_t ReadByte();
    std::uint8_t PeekByte();
    bool ReadBool();
    std::uint16_t ReadWord();
    std::uint32_t ReadUInt24();
    std::uint32_t ReadUInt32();
    void ReadRaw16(std::uint16_t* value);
    std::uint16_t ReadShort(PacketForm form = PacketForm::Plain);
    std::int16_t ReadSignedShort(PacketForm form = PacketForm::Plain);
    std::uint32_t ReadMedium(PacketForm form = PacketForm::Plain);
    std::uint32_t ReadLong();
    std::uint32_t ReadInt32Form(PacketForm form = PacketForm::Plain);

    std::string ReadString(std::uint32_t count);
    // The same fields as views into this packet's payload, valid until it is loaded again or
    // destroyed.
    std::string_view ReadStringView(std::uint32_t count);
    std::string_view ReadLengthStringView();
    std::string ReadRestAsString();
    std::u16string ReadWideChars(std::uint32_t count);
    ipacket ReadSubpacket();
    ipacket ReadSubpacket(std::uint32_t length);
    std::string ReadLengthString();
    // The chat bridge's name for the same field.
    std::string ReadPrefixedString() { return ReadLengthString(); }
    std::string_view ReadPrefixedStringView() { return ReadLengthStringView(); }
    std::u16string ReadUtf8String();
    std::u16string ReadChatValue();
    // The same, but nothing for a tag no rule knows (reported, the tag stepped back over), so
    // that a reader of "values until the end" can stop there instead of meeting it again.
    std::optional<std::u16string> TryReadChatValue();

    void Unscramble();

private:
    static void Report(const char* message);
    // Takes up to count bytes; returns how many were there.
    std::uint32_t Take(std::uint32_t count, const std::uint8_t*& start);
    std::uint16_t ReadPlainShortCode();
    std::uint16_t ReadShortCode(PacketForm form);

    std::uint8_t m_channel = 0;
    std::uint32_t m_readPosition = 0;
    std::uint32_t m_length = 0;
    std::uint8_t m_payload[kMaxPayload];
};

} // namespace Corvanth
