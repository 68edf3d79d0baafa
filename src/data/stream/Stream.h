#pragma once
// The one byte-stream interface that every file, archive member and memory image is read and
// written through, and the exact-count and fixed-width reads on top of it. A stream is used by one
// thread at a time; only its reference count may be touched from several.

#include "core/RefCounted.h"

#include <cstdint>
#include <string>

namespace Corvanth
{

class MemoryBuffer;

// Access-mode bits of every open: the low two bits choose the mode, the others are hints.
struct FileAccess
{
    static constexpr std::uint32_t Read = 1;
    static constexpr std::uint32_t OpenOrCreate = 2;
    static constexpr std::uint32_t CreateOrTruncate = 3;
    static constexpr std::uint32_t ModeMask = 3;
    static constexpr std::uint32_t Sequential = 4;
    static constexpr std::uint32_t OutsideRoot = 8;
};

enum class SeekOrigin : int
{
    Begin = 0,
    Current = 1,
    End = 2,
};

// Abstract stream. Input/output failures never throw: they report fewer bytes and set a sticky
// error flag. Only misuse (null pointers, bad origins) throws.
class Stream : public RefCounted
{
public:
    // Returns the bytes read; 0 at the end or on failure.
    virtual std::uint32_t Read(void* destination, std::uint32_t count) = 0;
    // Returns the bytes written.
    virtual std::uint32_t Write(const void* source, std::uint32_t count) = 0;
    // Returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::uint32_t GetAccess() const = 0;
    virtual std::int64_t GetLength() = 0;
    virtual std::int64_t GetPosition() = 0;
    virtual void ClearError() = 0;
    virtual bool HasError() const = 0;
    virtual bool HasMore() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;

    // Throws FileException "Unable to completely read." on a short read or a stream error.
    static void ReadExactly(Stream& stream, void* destination, std::uint32_t count);
    // Throws FileException "Unable to completely write." on a short write or a stream error.
    static void WriteExactly(Stream& stream, const void* source, std::uint32_t count);
    // The whole stream from its start as a new buffer.
    static RefPtr<MemoryBuffer> ReadAll(Stream& stream);
    // The same into the given buffer, whose memory is reused when it is large enough.
    static void ReadAll(Stream& stream, MemoryBuffer& buffer);

    // Little-endian fixed-width reads, each a ReadExactly of the value's width.
    static std::int8_t ReadInt8(Stream& stream);
    static std::uint8_t ReadUInt8(Stream& stream);
    static std::int16_t ReadInt16(Stream& stream);
    static std::uint16_t ReadUInt16(Stream& stream);
    static std::int32_t ReadInt32(Stream& stream);
    static std::uint32_t ReadUInt32(Stream& stream);
    static float ReadFloat(Stream& stream);
    // Exactly count bytes, zero bytes included.
    static std::string ReadString(Stream& stream, std::uint32_t count);

    static void Seek(Stream& stream, std::int64_t offset, SeekOrigin origin);
    static void Rewind(Stream& stream);
    static bool IsWritable(const Stream& stream);
    static bool IsGood(const Stream& stream);
};

} // namespace Corvanth
