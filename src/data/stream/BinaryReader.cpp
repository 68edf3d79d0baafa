/*
 * Each typed read pulls its exact byte count through ReadRaw, which turns a short or failed read
 * into a FileException with the caller's text. The multi-byte scalars then go through FromBytes,
 * which reverses them when the adapter's swap flag is set, while the array reads swap in place by
 * their own argument. Blocks and strings are passed on as raw bytes.
 */
#include "BinaryReader.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace Corvanth
{

namespace
{

// The array reference ties the byte count to sizeof(T) at compile time. On a little-endian host
// the bytes 34 12 become 0x1234, or 0x3412 with swap.
template <typename T>
T FromBytes(std::uint8_t (&bytes)[sizeof(T)], bool swap)
{
    if (swap)
        std::reverse(std::begin(bytes), std::end(bytes));
    T value;
    // Copying the bit pattern keeps to the aliasing and alignment rules and serves float as well
    // as the integers.
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

void BinaryReader::ReadRaw(void* destination, std::uint64_t count, const char* failureText)
{
    // The stream takes a signed count, so a larger value would turn negative in the cast below.
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max()))
        throw FileException(failureText);
    m_adapter.read(static_cast<char*>(destination), static_cast<std::streamsize>(count));
    // read() sets the fail bit when fewer than count bytes arrive; the destination may then be
    // partly filled.
    if (m_adapter.fail() || m_adapter.bad())
        throw FileException(failureText);
}

std::uint8_t BinaryReader::readByte()
{
    std::uint8_t value = 0;
    ReadRaw(&value, 1, "readByte() couldn't read.");
    return value;
}

bool BinaryReader::readBool()
{
    return readByte() != 0;
}

std::int16_t BinaryReader::readInt16()
{
    std::uint8_t bytes[2];
    ReadRaw(bytes, sizeof(bytes), "readInt16() couldn't read.");
    return FromBytes<std::int16_t>(bytes, m_adapter.GetSwapBytes());
}

std::uint16_t BinaryReader::readUInt16()
{
    std::uint8_t bytes[2];
    ReadRaw(bytes, sizeof(bytes), "readUInt16() couldn't read.");
    return FromBytes<std::uint16_t>(bytes, m_adapter.GetSwapBytes());
}

std::int32_t BinaryReader::readInt32()
{
    std::uint8_t bytes[4];
    ReadRaw(bytes, sizeof(bytes), "readInt32() couldn't read.");
    return FromBytes<std::int32_t>(bytes, m_adapter.GetSwapBytes());
}

std::uint32_t BinaryReader::readUInt32()
{
    std::uint8_t bytes[4];
    ReadRaw(bytes, sizeof(bytes), "readUInt32() couldn't read.");
    return FromBytes<std::uint32_t>(bytes, m_adapter.GetSwapBytes());
}

float BinaryReader::readFloat()
{
    std::uint8_t bytes[4];
    ReadRaw(bytes, sizeof(bytes), "readFloat() couldn't read.");
    return FromBytes<float>(bytes, m_adapter.GetSwapBytes());
}

void BinaryReader::readBlock(void* destination, std::uint32_t count)
{
    // A null destination is accepted only when there is nothing to store.
    if (!destination && count != 0)
        ThrowNullPointerException("destination");
    ReadRaw(destination, count, "readBlock() couldn't read.");
}

std::string BinaryReader::readFixedString(std::uint32_t count)
{
    // Exactly count bytes are returned, zero bytes included; nothing is trimmed.
    std::vector<char> block(count);
    ReadRaw(block.data(), count, "readFixedString() couldn't read.");
    return std::string(block.begin(), block.end());
}

void BinaryReader::readUInt16Array(std::uint16_t* destination, std::uint32_t count, bool swap)
{
    if (!destination && count != 0)
        ThrowNullPointerException("destination");
    // Widened before multiplying: 0x80000000 elements ask for 0x100000000 bytes, where 32-bit
    // arithmetic would wrap to 0.
    ReadRaw(destination, std::uint64_t{count} * 2, "readUInt16Array() couldn't read.");
    if (swap)
        std::transform(destination, destination + count, destination,
                       [](std::uint16_t v) { return __builtin_bswap16(v); });
}

void BinaryReader::readUInt32Array(std::uint32_t* destination, std::uint32_t count, bool swap)
{
    if (!destination && count != 0)
        ThrowNullPointerException("destination");
    ReadRaw(destination, std::uint64_t{count} * 4, "readUInt32Array() couldn't read.");
    // Reached only after a complete read, since a short one has already thrown.
    if (swap)
        std::transform(destination, destination + count, destination,
                       [](std::uint32_t v) { return __builtin_bswap32(v); });
}

} // namespace Corvanth
