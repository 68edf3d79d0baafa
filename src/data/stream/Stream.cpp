/*
 * Builds checked reads and writes on the virtual Read and Write, which report failure only by a
 * short count or the error flag. The fixed-width reads run through ReadValue into ReadExactly,
 * where either sign becomes a FileException. Because the flag is sticky, an earlier unnoticed
 * failure also makes a later checked call throw until ClearError is called.
 */
#include "Stream.h"

#include "core/Exceptions.h"
#include "MemoryBuffer.h"

#include <cstring>

namespace Corvanth
{

namespace
{

// Fills the object's own bytes without swapping, so T must be trivially copyable and the host
// little-endian: the bytes 34 12 (hex) give 0x1234 as a 16-bit value.
template <typename T>
T ReadValue(Stream& stream)
{
    T value{};
    Stream::ReadExactly(stream, &value, sizeof(value));
    return value;
}

} // namespace

void Stream::ReadExactly(Stream& stream, void* destination, std::uint32_t count)
{
    const std::uint32_t got = stream.Read(destination, count);
    if (got != count || stream.HasError())
        throw FileException("Unable to completely read.");
}

void Stream::WriteExactly(Stream& stream, const void* source, std::uint32_t count)
{
    const std::uint32_t put = stream.Write(source, count);
    if (put != count || stream.HasError())
        throw FileException("Unable to completely write.");
}

RefPtr<MemoryBuffer> Stream::ReadAll(Stream& stream)
{
    auto buffer = MakeRef<MemoryBuffer>();
    ReadAll(stream, *buffer);
    return buffer;
}

void Stream::ReadAll(Stream& stream, MemoryBuffer& buffer)
{
    stream.Seek(0, SeekOrigin::Begin);
    // Seek does not throw on an input/output failure, so the flag is the only sign that the stream
    // is not at its start.
    if (stream.HasError())
        throw FileException("Error seeking to start for ReadAll.");
    const std::int64_t length = stream.GetLength();
    // A failed length query (-1) or one that 32 bits cannot hold must not become a bogus size.
    if (length < 0)
        throw FileException("Unable to completely read.");
    // A length of 4294967296 would otherwise be cast to 0 and pass for an empty stream.
    if (static_cast<std::uint64_t>(length) > 0xFFFFFFFFu)
        throw FileException("File is too big to fit in memory on this platform.");
    const auto count = static_cast<std::uint32_t>(length);
    buffer.SetLength(count);
    // An empty stream leaves the buffer at length 0 and needs no data pointer.
    if (count != 0)
        ReadExactly(stream, buffer.GetData(), count);
}

std::int8_t Stream::ReadInt8(Stream& stream)
{
    return ReadValue<std::int8_t>(stream);
}
std::uint8_t Stream::ReadUInt8(Stream& stream)
{
    return ReadValue<std::uint8_t>(stream);
}
std::int16_t Stream::ReadInt16(Stream& stream)
{
    return ReadValue<std::int16_t>(stream);
}
std::uint16_t Stream::ReadUInt16(Stream& stream)
{
    return ReadValue<std::uint16_t>(stream);
}
std::int32_t Stream::ReadInt32(Stream& stream)
{
    return ReadValue<std::int32_t>(stream);
}
std::uint32_t Stream::ReadUInt32(Stream& stream)
{
    return ReadValue<std::uint32_t>(stream);
}
float Stream::ReadFloat(Stream& stream)
{
    return ReadValue<float>(stream);
}

std::string Stream::ReadString(Stream& stream, std::uint32_t count)
{
    std::string text(count, '\0');
    ReadExactly(stream, text.data(), count);
    return text;
}

void Stream::Seek(Stream& stream, std::int64_t offset, SeekOrigin origin)
{
    stream.Seek(offset, origin);
}

void Stream::Rewind(Stream& stream)
{
    stream.Seek(0, SeekOrigin::Begin);
}

bool Stream::IsWritable(const Stream& stream)
{
    // The hint bits are masked off first: Read with Sequential is 5, and 5 & 3 is 1, so it is not
    // writable; CreateOrTruncate with Sequential is 7, which masks to 3 and is.
    return (stream.GetAccess() & FileAccess::ModeMask) != FileAccess::Read;
}

bool Stream::IsGood(const Stream& stream)
{
    return !stream.HasError();
}

} // namespace Corvanth
