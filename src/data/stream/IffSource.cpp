/*
 * Opens chunks on any source and holds the range check that Read implementations share.
 */
#include "IffSource.h"

#include "core/Exceptions.h"
#include "IffChunk.h"

#include <stdexcept>

namespace Corvanth
{

RefPtr<IffChunk> IffSource::OpenChunk(std::uint64_t start, const IffVariety& variety)
{
    return MakeRef<IffChunk>(RefPtr<IffSource>(this), start, variety);
}

void IffSource::CheckRange(const void* buffer, std::uint64_t start, std::uint32_t count)
{
    if (!buffer)
        ThrowNullPointerException("buffer");
    const std::uint64_t length = GetLength();
    if (start > length)
        throw std::invalid_argument("start: Out of range.");
    // Comparing with the remainder avoids overflow in start + count: length 10 and start 8 leave
    // 2, so a count of 3 throws.
    if (count > length - start)
        throw std::invalid_argument("length: Out of range.");
}

} // namespace Corvanth
