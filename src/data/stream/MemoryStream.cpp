/*
 * Moves a 64-bit position over a shared MemoryBuffer: Read copies out, Consume hands out a pointer
 * in place, and Write overwrites and extends. The length is asked of the buffer each time, since
 * other holders can change it. A failed Seek, or a Write after Close, sets an error flag that
 * makes Read and Write return 0 until ClearError or SetBuffer. Consume ignores that flag and
 * throws when too few bytes remain.
 */
#include "MemoryStream.h"

#include "core/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Corvanth
{

MemoryStream::MemoryStream(const RefPtr<MemoryBuffer>& buffer) : MemoryStream(buffer, false) {}

MemoryStream::MemoryStream(const RefPtr<MemoryBuffer>& buffer, bool keepContents)
{
    SetBuffer(buffer, keepContents);
}

std::size_t MemoryStream::GetSize() const
{
    return sizeof(*this);
}

std::size_t MemoryStream::GetExternalSize() const
{
    return m_buffer ? m_buffer->GetCapacity() : 0;
}

void MemoryStream::SetBuffer(const RefPtr<MemoryBuffer>& buffer, bool keepContents)
{
    if (!buffer)
        ThrowNullPointerException("buffer");
    m_buffer = buffer;
    m_keepContents = keepContents;
    m_error = false;
    m_position = 0;
}

std::uint8_t* MemoryStream::GetData() const
{
    return m_buffer ? m_buffer->GetData() : nullptr;
}

std::uint64_t MemoryStream::BufferLength() const
{
    return m_buffer ? m_buffer->GetLength() : 0;
}

const std::uint8_t* MemoryStream::Consume(std::uint32_t count)
{
    const std::uint64_t length = BufferLength();
    // Another holder may have shortened the buffer below the position, and the subtraction alone
    // would then wrap.
    if (m_position > length || length - m_position < count)
        throw FileException("Cannot advance past the end.");
    // The pointer holds only while the buffer neither grows nor is freed.
    const std::uint8_t* start = m_buffer->GetData() + m_position;
    m_position += count;
    return start;
}

std::uint32_t MemoryStream::Read(void* destination, std::uint32_t count)
{
    if (count == 0 || m_error)
        return 0;
    if (!destination)
        ThrowNullPointerException("destination");
    const std::uint64_t length = BufferLength();
    if (m_position >= length)
        return 0;
    // With 10 bytes and the position at 8, a request for 5 copies 2; the short count is not an
    // error.
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, length - m_position));
    std::memcpy(destination, m_buffer->GetData() + m_position, n);
    m_position += n;
    return n;
}

std::uint32_t MemoryStream::Write(const void* source, std::uint32_t count)
{
    if (count == 0 || m_error)
        return 0;
    if (!source)
        ThrowNullPointerException("source");
    if (!m_buffer)
    {
        m_error = true;
        return 0;
    }
    // 64-bit end: a sum past the buffer's limit fails in Reserve instead of wrapping.
    const std::uint64_t end = m_position + count;
    // Writing 5 bytes at position 8 of a 10-byte buffer sets the length to 13; a write that ends
    // inside keeps the length.
    if (end > m_buffer->GetLength())
        m_buffer->SetLength(end);
    // The data pointer is fetched after SetLength because growth may move the bytes. If growth
    // throws, the position has not moved.
    std::memcpy(m_buffer->GetData() + m_position, source, count);
    m_position = end;
    return count;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin)
{
    std::uint64_t base = 0;
    switch (origin)
    {
    case SeekOrigin::Begin:
        break;
    case SeekOrigin::Current:
        base = m_position;
        break;
    case SeekOrigin::End:
        base = BufferLength();
        break;
    default:
        throw std::invalid_argument("origin: Invalid argument.");
    }
    // A negative offset works through unsigned wraparound: from 10, an offset of -4 gives 6, while
    // -20 gives a huge value that the next check rejects.
    std::uint64_t target = base + static_cast<std::uint64_t>(offset);
    // A target equal to the length is allowed, so a write can append there. Anything beyond flags
    // the error and rewinds to 0.
    if (target > BufferLength())
    {
        m_error = true;
        target = 0;
    }
    m_position = target;
    return static_cast<std::int64_t>(target);
}

std::uint32_t MemoryStream::GetAccess() const
{
    return FileAccess::Read;
}

std::int64_t MemoryStream::GetLength()
{
    return static_cast<std::int64_t>(BufferLength());
}

std::int64_t MemoryStream::GetPosition()
{
    return static_cast<std::int64_t>(m_position);
}

void MemoryStream::ClearError()
{
    m_error = false;
}

bool MemoryStream::HasError() const
{
    return m_error;
}

bool MemoryStream::HasMore()
{
    return m_position < BufferLength();
}

void MemoryStream::Close()
{
    if (!m_buffer)
        return;
    // Other holders may still read the buffer: its bytes go only with the last reference.
    if (!m_keepContents && m_buffer->GetRefCount() == 1)
        m_buffer->Free();
    // With the reference gone the length reads as 0, and a second Close returns at once.
    m_buffer.Reset();
}

// Writes reach the buffer directly, so nothing is pending.
void MemoryStream::Flush() {}

} // namespace Corvanth
