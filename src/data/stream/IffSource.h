#pragma once
// Random-access bytes that IFF-family chunks are read from: a file, or a chunk's own data, so
// nested chunks read like top-level ones. Used by one thread at a time.

#include "core/RefCounted.h"

#include <cstdint>

namespace Corvanth
{

class IffChunk;

// The three layout flags of a chunk family.
struct IffVariety
{
    bool padToEven = true;
    bool bigEndian = true;
    bool shortHeader = false;
};

class IffSource : public RefCounted
{
public:
    // Throws NullPointerException for a null buffer, and std::invalid_argument "start: Out of
    // range." or "length: Out of range." when the range leaves the source.
    virtual void Read(void* buffer, std::uint64_t start, std::uint32_t count) = 0;
    virtual std::uint64_t GetLength() = 0;

    // The chunk keeps a reference to this source: sources are built only by MakeRef (HeapKey).
    RefPtr<IffChunk> OpenChunk(std::uint64_t start, const IffVariety& variety);

protected:
    explicit IffSource(HeapKey) {}

    // The shared range check of Read.
    void CheckRange(const void* buffer, std::uint64_t start, std::uint32_t count);
};

} // namespace Corvanth
