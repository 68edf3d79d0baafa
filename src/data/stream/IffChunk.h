#pragma once
// One chunk of an IFF-family file (big-endian IFF, little-endian RIFF, or the short-header form)
// and itself a source over its data for nested chunks. Used by one thread at a time.

#include "IffSource.h"

#include <string>

namespace Corvanth
{

class IffChunk final : public IffSource
{
public:
    // Built by MakeRef, OpenChunk or Next. Reads the header at once: FileException "Current chunk
    // doesn't have enough space for a header." or "Current chunk is incomplete." when the source is
    // too short.
    IffChunk(HeapKey key, const RefPtr<IffSource>& source, std::uint64_t start,
             const IffVariety& variety = IffVariety());

    // "riff" or "subchunk"; anything else throws "variety: Unrecognized variety.".
    static IffVariety ParseVariety(const std::string& text);

    void Read(void* buffer, std::uint64_t start, std::uint32_t count) override;
    std::uint64_t GetLength() override { return m_dataLength; }

    RefPtr<IffChunk> OpenSubchunk(std::uint64_t start);
    const std::string& GetName() const { return m_name; }
    std::uint64_t GetTotalSize() const { return m_totalSize; }
    std::uint64_t GetStart() const { return m_start; }
    const IffVariety& GetVariety() const { return m_variety; }
    // Null at the end of the level.
    RefPtr<IffChunk> Next();
    // This chunk (a new reference to it) or the first following one with the name; null when the
    // level ends first.
    RefPtr<IffChunk> FindChunk(const std::string& chunkName);

private:
    std::uint32_t HeaderSize() const { return m_variety.shortHeader ? 6 : 8; }

    std::string m_name;
    std::uint64_t m_totalSize = 0;
    std::uint32_t m_dataLength = 0;
    IffVariety m_variety;
    RefPtr<IffSource> m_source;
    std::uint64_t m_start;
};

} // namespace Corvanth
