/*
 * Parses one chunk header out of a source and then serves the data behind it as a source of its
 * own. The constructor fixes the name, lengths and position; Read shifts offsets past the header
 * and forwards to the parent source, so a nested read passes through each enclosing level. Next
 * and FindChunk walk siblings in the same source, while OpenSubchunk starts a level inside this
 * chunk's data.
 */
#include "IffChunk.h"

#include "core/Exceptions.h"

#include <stdexcept>

namespace Corvanth
{

IffChunk::IffChunk(HeapKey key, const RefPtr<IffSource>& source, std::uint64_t start,
                   const IffVariety& variety)
    : IffSource(key), m_variety(variety), m_source(source), m_start(start)
{
    if (!m_source)
        ThrowNullPointerException("source");
    const std::uint64_t sourceLength = m_source->GetLength();
    const std::uint32_t headerSize = HeaderSize();
    // Subtracting after the start check cannot wrap, as start + headerSize could.
    if (start > sourceLength || sourceLength - start < headerSize)
        throw FileException("Current chunk doesn't have enough space for a header.");
    std::uint8_t header[8] = {};
    m_source->Read(header, start, headerSize);
    m_name.assign(reinterpret_cast<const char*>(header), 4);
    if (m_variety.shortHeader)
        m_dataLength = m_variety.bigEndian ? (header[4] << 8 | header[5]) : (header[5] << 8 | header[4]);
    else if (m_variety.bigEndian)
        m_dataLength = std::uint32_t{header[4]} << 24 | std::uint32_t{header[5]} << 16 |
                       std::uint32_t{header[6]} << 8 | header[7];
    else
        m_dataLength = std::uint32_t{header[7]} << 24 | std::uint32_t{header[6]} << 16 |
                       std::uint32_t{header[5]} << 8 | header[4];
    // The pad byte counts in the total size but not in the data length: 5 data bytes behind an
    // 8-byte header take 8 + 5 + 1 = 14.
    const std::uint32_t pad = m_variety.padToEven && (m_dataLength & 1) ? 1 : 0;
    m_totalSize = std::uint64_t{m_dataLength} + pad + headerSize;
    if (sourceLength - start < m_totalSize)
        throw FileException("Current chunk is incomplete.");
}

IffVariety IffChunk::ParseVariety(const std::string& text)
{
    if (text == "riff")
        return IffVariety{true, false, false};
    if (text == "subchunk")
        return IffVariety{true, true, true};
    throw std::invalid_argument("variety: Unrecognized variety.");
}

void IffChunk::Read(void* buffer, std::uint64_t start, std::uint32_t count)
{
    CheckRange(buffer, start, count);
    m_source->Read(buffer, m_start + HeaderSize() + start, count);
}

RefPtr<IffChunk> IffChunk::OpenSubchunk(std::uint64_t start)
{
    return OpenChunk(start, m_variety);
}

RefPtr<IffChunk> IffChunk::Next()
{
    const std::uint64_t next = m_start + m_totalSize;
    // The constructor has checked that this chunk ends within the source, so equality is the
    // normal end of the level. Leftover bytes too few for a header make the next constructor throw
    // instead of giving null.
    if (next >= m_source->GetLength())
        return nullptr;
    return MakeRef<IffChunk>(m_source, next, m_variety);
}

RefPtr<IffChunk> IffChunk::FindChunk(const std::string& chunkName)
{
    if (chunkName.size() != 4)
        throw std::invalid_argument("chunkName: Must be four characters.");
    RefPtr<IffChunk> chunk(this);
    // Each step moves on by at least a header's size, so the walk ends even over empty chunks.
    while (chunk && chunk->GetName() != chunkName)
        chunk = chunk->Next();
    return chunk;
}

} // namespace Corvanth
