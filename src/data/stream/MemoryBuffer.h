#pragma once
// Reference-counted growable byte buffers that hold whole files in memory. Used by one thread at a
// time; the buffer may be handed to another thread together with its reference.

#include "core/RefCounted.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Corvanth
{

// The shared fields of a byte buffer: the bytes, the bytes in use and the bytes allocated.
class Buffer : public RefCounted
{
public:
    std::uint8_t* GetData() const { return m_data.get(); }
    std::uint32_t GetLength() const { return m_length; }
    std::uint32_t GetCapacity() const { return m_capacity; }

protected:
    Buffer() = default;

    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint32_t m_length = 0;
    std::uint32_t m_capacity = 0;
};

// The concrete buffer: capacity starts at 16 bytes and doubles, up to 2 GiB.
class MemoryBuffer : public Buffer
{
public:
    static constexpr std::uint64_t kMaxCapacity = 0x80000000u;

    MemoryBuffer() = default;
    // A copy of count bytes; a null pointer with a non-zero count throws NullPointerException.
    MemoryBuffer(const void* bytes, std::uint32_t count);

    std::size_t GetSize() const override;
    std::size_t GetExternalSize() const override;

    // Sizes are taken as 64-bit so that a sum that overflows 32 bits fails instead of wrapping;
    // anything above kMaxCapacity throws std::bad_alloc and keeps the old bytes.
    void Reserve(std::uint64_t count);
    void SetLength(std::uint64_t count);
    void Append(const void* bytes, std::uint32_t count);
    // Frees the bytes (data null, length and capacity 0).
    void Free();
};

// Hexadecimal text of the buffer's bytes (core/system/HexText.h has the forms over plain bytes);
// a null buffer throws NullPointerException.
std::string HexEncode(const MemoryBuffer* buffer);
// A new buffer of half the text's length; an odd last digit is ignored and any character that is
// not a hexadecimal digit counts as 0.
RefPtr<MemoryBuffer> HexDecode(std::string_view text);

} // namespace Corvanth
