/*
 * Converts bytes to hexadecimal digits and back. The string and vector forms size their result and
 * leave the work to the two pointer functions, which check no lengths and rely on the caller's
 * buffers. UTF-16 text passes through UTF-8 in both directions.
 */
#include "core/system/HexText.h"

#include "core/Text.h"

namespace Corvanth
{

namespace
{

constexpr char kDigits[] = "0123456789abcdef";

// A character that is no digit yields 0 rather than an error, so "g1" decodes to 0x01.
std::uint8_t DigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return static_cast<std::uint8_t>(digit - '0');
    if (digit >= 'a' && digit <= 'f')
        return static_cast<std::uint8_t>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F')
        return static_cast<std::uint8_t>(digit - 'A' + 10);
    return 0;
}

} // namespace

void HexEncodeBytes(const void* bytes, std::size_t count, char* output)
{
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i)
    {
        // 0xAF becomes 'a' (10), then 'f' (15).
        output[2 * i] = kDigits[in[i] >> 4];
        output[2 * i + 1] = kDigits[in[i] & 0x0F];
    }
}

void HexDecodeBytes(const char* digits, std::size_t byteCount, void* output)
{
    auto* out = static_cast<std::uint8_t*>(output);
    for (std::size_t i = 0; i < byteCount; ++i)
        out[i] = static_cast<std::uint8_t>((DigitValue(digits[2 * i]) << 4) | DigitValue(digits[2 * i + 1]));
}

std::string HexEncode(std::span<const std::uint8_t> bytes)
{
    std::string text(bytes.size() * 2, '\0');
    HexEncodeBytes(bytes.data(), bytes.size(), text.data());
    return text;
}

std::string HexEncode(std::string_view bytes)
{
    std::string text(bytes.size() * 2, '\0');
    HexEncodeBytes(bytes.data(), bytes.size(), text.data());
    return text;
}

std::string HexEncode(std::u16string_view text)
{
    // The temporary UTF-8 string lives until the full expression ends, so the view stays valid
    // during the call.
    return HexEncode(std::string_view(ToUtf8(text)));
}

std::vector<std::uint8_t> HexDecodeToBytes(std::string_view text)
{
    // Rounding down keeps the reads inside the text: "abc" gives the one byte 0xAB.
    std::vector<std::uint8_t> bytes(text.size() / 2);
    HexDecodeBytes(text.data(), bytes.size(), bytes.data());
    return bytes;
}

std::u16string HexDecodeText(std::string_view text)
{
    std::vector<std::uint8_t> bytes = HexDecodeToBytes(text);
    return FromUtf8Lenient(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), true);
}

} // namespace Corvanth
