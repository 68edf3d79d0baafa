/*
 * Serves each chunk read with a range check, then a seek and a read through one adapter kept for
 * the source's lifetime.
 */
#include "IffFileStreamSource.h"

#include "core/Exceptions.h"

namespace Corvanth
{

IffFileStreamSource::IffFileStreamSource(HeapKey key, const RefPtr<Stream>& stream)
    : IffSource(key), m_stream(stream)
{
    if (!m_stream)
        ThrowNullPointerException("stream");
    m_adapter = MakeRef<StdStreamAdapter>(m_stream);
}

void IffFileStreamSource::Read(void* buffer, std::uint64_t start, std::uint32_t count)
{
    CheckRange(buffer, start, count);
    // Fail bits left by an earlier read would make the seek and the read do nothing.
    m_adapter->clear();
    m_adapter->seekg(static_cast<std::streamoff>(start));
    m_adapter->read(static_cast<char*>(buffer), count);
    if (m_adapter->fail() || m_adapter->bad() || m_stream->HasError())
        throw RuntimeException("IffFileStreamSource stream read failed.");
}

std::uint64_t IffFileStreamSource::GetLength()
{
    const std::int64_t length = m_stream->GetLength();
    // A negative length counts as empty, so opening a chunk then fails at its header check.
    return length < 0 ? 0 : static_cast<std::uint64_t>(length);
}

} // namespace Corvanth
