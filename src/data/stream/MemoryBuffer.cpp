/*
 * Grows a single heap block and converts its bytes to and from hexadecimal text. SetLength and
 * Append both go through Reserve, which may move the bytes, so a pointer from GetData holds only
 * until the next growth. The length changes after Reserve succeeds, so a failed growth leaves the
 * buffer as it was.
 */
#include "MemoryBuffer.h"

#include "core/Exceptions.h"
#include "core/system/HexText.h"

#include <cstring>
#include <new>

namespace Corvanth
{

MemoryBuffer::MemoryBuffer(const void* bytes, std::uint32_t count)
{
    // Tested before the pointer, so a null pointer with no bytes gives an empty buffer, which
    // Append would refuse.
    if (count == 0)
        return;
    if (!bytes)
        ThrowNullPointerException("bytes");
    Append(bytes, count);
}

std::size_t MemoryBuffer::GetSize() const
{
    return sizeof(*this);
}

std::size_t MemoryBuffer::GetExternalSize() const
{
    return m_capacity;
}

void MemoryBuffer::Reserve(std::uint64_t count)
{
    if (m_capacity >= count)
        return;
    if (count > kMaxCapacity)
        throw std::bad_alloc();
    std::uint64_t capacity = m_capacity == 0 ? 16 : m_capacity;
    // A request for 100 bytes on an empty buffer goes 16, 32, 64, 128. The limit is itself a power
    // of two, so doubling never passes it and the result fits 32 bits.
    while (capacity < count)
        capacity *= 2;
    auto data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (m_length != 0)
        std::memcpy(data.get(), m_data.get(), m_length);
    m_data = std::move(data);
    m_capacity = static_cast<std::uint32_t>(capacity);
}

void MemoryBuffer::SetLength(std::uint64_t count)
{
    Reserve(count);
    // Shrinking keeps the capacity; bytes gained by growing are not set here, so the caller must
    // fill them.
    m_length = static_cast<std::uint32_t>(count);
}

void MemoryBuffer::Append(const void* bytes, std::uint32_t count)
{
    if (!bytes)
        ThrowNullPointerException("bytes");
    const std::uint64_t length = std::uint64_t{m_length} + count;
    Reserve(length);
    if (count != 0)
        std::memcpy(m_data.get() + m_length, bytes, count);
    m_length = static_cast<std::uint32_t>(length);
}

void MemoryBuffer::Free()
{
    m_data.reset();
    m_length = 0;
    m_capacity = 0;
}

std::string HexEncode(const MemoryBuffer* buffer)
{
    if (!buffer)
        ThrowNullPointerException("buffer");
    // Widened first, because a full 2 GiB buffer needs 4 GiB of text, which would wrap to 0 in 32
    // bits.
    std::string text(std::size_t{buffer->GetLength()} * 2, '\0');
    HexEncodeBytes(buffer->GetData(), buffer->GetLength(), text.data());
    return text;
}

RefPtr<MemoryBuffer> HexDecode(std::string_view text)
{
    auto buffer = MakeRef<MemoryBuffer>();
    buffer->SetLength(text.size() / 2);
    HexDecodeBytes(text.data(), buffer->GetLength(), buffer->GetData());
    return buffer;
}

} // namespace Corvanth
