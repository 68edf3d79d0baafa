#pragma once
// A packet being built: channel byte and up to 32,767 payload bytes appended field by field.
// A plain value built on the stack by the sender. Writers never throw on oversize or
// out-of-range values: they report one line on standard output and clamp or truncate.
// Owned by the thread that builds it.

#include "ipacket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class opacket
{
public:
    static constexpr std::uint32_t kMaxPayload = 32767;

    opacket() = default;
    explicit opacket(std::uint8_t channel) : m_channel(channel) {}

    void Clear();
    void Reset() { m_length = 0; }
    std::uint8_t GetChannel() const { return m_channel; }
    void SetChannel(std::uint8_t channel) { m_channel = channel; }
    const std::uint8_t* GetData() const { return m_payload; }
    std::uint32_t GetLength() const { return m_length; }

    void WriteByte(std::uint8_t value);
    void WriteBool(bool value);
    void WriteFill(std::uint8_t value, std::uint32_t count);
    void WriteBytes(const void* bytes, std::uint32_t count);
    void WriteUInt24(std::uint32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteShort(std::uint16_t value);
    void WriteShortForm(std::uint16_t value, PacketForm form);
    void WriteMedium(std::uint32_t value);
    void WriteLong(std::uint32_t value);

    void WriteText(std::string_view text);
    void WriteString(std::string_view text, std::uint32_t width, std::uint8_t pad = 0);
    void WriteWideChars(std::u16string_view text);
    void WriteFixedWideString(std::u16string_view text);
    void WriteSubpacket(const void* bytes, std::uint32_t count);
    void WriteSubpacket(const opacket& packet);
    // The chat bridge's name for a length-prefixed byte field.
    void WritePrefixedString(const void* bytes, std::uint32_t count) { WriteSubpacket(bytes, count); }
    void WriteLengthString(std::string_view text);
    void WriteUtf8String(std::u16string_view text);
    void WriteChatText(std::u16string_view text);

    void Scramble();

private:
    static void Report(const char* message);

    std::uint8_t m_channel = 0;
    std::uint32_t m_length = 0;
    std::uint8_t m_payload[kMaxPayload];
};

} // namespace Corvanth
