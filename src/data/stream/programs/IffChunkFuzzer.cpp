// libFuzzer target: the first byte picks the chunk variety, the rest is read as a chunk file;
// every chunk of every level is opened and its data read, nested levels included.

#include "core/Exceptions.h"
#include "data/stream/IffChunk.h"
#include "data/stream/IffFileStreamSource.h"
#include "data/stream/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

using namespace Corvanth;

namespace
{

// The top level is depth 0 and descent stops at depth 8, so at most nine levels are open at once.
constexpr int kMaxDepth = 8;
// Counted over the whole input, since all levels share one counter. The test increments first, so
// at most 1999 chunks are processed.
constexpr int kMaxChunks = 2000;

// A FileException from opening or advancing ends only this level. One thrown while reading or
// searching a chunk leaves all levels and is caught at the entry point; other exception types
// escape to the fuzzer.
void WalkLevel(IffSource& source, const IffVariety& variety, int depth, int& visited)
{
    RefPtr<IffChunk> chunk;
    try
    {
        chunk = source.OpenChunk(0, variety);
    }
    catch (const FileException&)
    {
        return;
    }
    while (chunk && ++visited < kMaxChunks)
    {
        // The extra byte gives a zero-length chunk a non-null destination.
        std::vector<std::uint8_t> data(chunk->GetLength() + 1);
        chunk->Read(data.data(), 0, chunk->GetLength());
        chunk->FindChunk("data");
        if (depth < kMaxDepth && chunk->GetLength() > 4)
            WalkLevel(*chunk, variety, depth + 1, visited);
        try
        {
            chunk = chunk->Next();
        }
        catch (const FileException&)
        {
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 0xFFFFFFFFu)
        return 0;
    const IffVariety varieties[] = {IffVariety(), IffChunk::ParseVariety("riff"),
                                    IffChunk::ParseVariety("subchunk")};
    // A first byte of 4 gives 4 % 3 = 1, the riff variety.
    const IffVariety variety = varieties[data[0] % 3];
    auto stream =
        MakeRef<MemoryStream>(MakeRef<MemoryBuffer>(data + 1, static_cast<std::uint32_t>(size - 1)));
    auto source = MakeRef<IffFileStreamSource>(stream);
    int visited = 0;
    try
    {
        WalkLevel(*source, variety, 0, visited);
    }
    catch (const FileException&)
    {
    }
    return 0;
}
