#pragma once
// Hexadecimal text of bytes: two lower-case digits per byte, high nibble first. Decoding accepts
// either case and counts any other character as 0. Stateless; any thread.
// (The forms over MemoryBuffer, HexEncode of a buffer and HexDecode to a new buffer, are declared
// in data/MemoryBuffer.h: the core does not link the data subsystem.)

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

// Writes 2 x count digits (no terminator).
void HexEncodeBytes(const void* bytes, std::size_t count, char* output);
// Reads 2 x byteCount digits into byteCount bytes.
void HexDecodeBytes(const char* digits, std::size_t byteCount, void* output);

std::string HexEncode(std::span<const std::uint8_t> bytes);
std::string HexEncode(std::string_view bytes);
// The text encoded as UTF-8 first.
std::string HexEncode(std::u16string_view text);
// Half the text's length in bytes; an odd last digit is ignored.
std::vector<std::uint8_t> HexDecodeToBytes(std::string_view text);
// The decoded bytes read as UTF-8, leniently.
std::u16string HexDecodeText(std::string_view text);

} // namespace Corvanth
