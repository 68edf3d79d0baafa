/*
 * Backs the shared image-buffer locking with one heap block, allocated at construction and freed
 * with the object. The factories differ in whether that block starts zeroed. Since the memory
 * stays in place for the buffer's lifetime, mapping just hands out its address and unmapping has
 * nothing to undo.
 */
#include "MemoryImageBuffer.h"

#include "core/Exceptions.h"
#include "PixelFormat.h"

#include <new>

namespace Corvanth
{

MemoryImageBuffer::MemoryImageBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel,
                                     bool clear)
    : ImageBuffer(width, height, bitsPerPixel)
{
    // Width and height may come from a file header: the product is checked before allocating.
    unsigned __int128 bytes = static_cast<unsigned __int128>(width) * height * GetBytesPerPixel();
    // The limit itself passes: 65536 x 65536 at 8 bits is exactly 2^32 bytes and is accepted,
    // while the same size at 32 bits is refused.
    if (bytes > kMaxBytes)
        throw std::bad_alloc();
    // An image without pixels keeps a null block; MapPixels still succeeds and hands out a null
    // pointer.
    if (bytes == 0)
        return;
    const auto count = static_cast<std::size_t>(bytes);
    m_block = clear ? std::make_unique<std::uint8_t[]>(count)
                    : std::make_unique_for_overwrite<std::uint8_t[]>(count);
}

RefPtr<MemoryImageBuffer> MemoryImageBuffer::Create(std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t bitsPerPixel)
{
    return RefPtr<MemoryImageBuffer>(new MemoryImageBuffer(width, height, bitsPerPixel, true));
}

RefPtr<MemoryImageBuffer> MemoryImageBuffer::CreateUncleared(std::uint32_t width, std::uint32_t height,
                                                             std::uint32_t bitsPerPixel)
{
    return RefPtr<MemoryImageBuffer>(new MemoryImageBuffer(width, height, bitsPerPixel, false));
}

RefPtr<ImageBuffer> MemoryImageBuffer::CreateForFormat(std::uint32_t width, std::uint32_t height,
                                                       const RefPtr<PixelFormat>& format)
{
    if (!format)
        ThrowNullPointerException("##variable");
    return CreateUncleared(width, height, format->GetBitsPerPixel());
}

std::size_t MemoryImageBuffer::GetSize() const
{
    return sizeof(*this);
}

std::size_t MemoryImageBuffer::GetExternalSize() const
{
    return static_cast<std::size_t>(GetByteSize());
}

bool MemoryImageBuffer::MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t)
{
    pixels = m_block.get();
    // Packed rows make the pitch equal to the row length: 10 pixels of 24 bits give 30.
    pitch = static_cast<std::ptrdiff_t>(GetWidth()) * GetBytesPerPixel();
    return true;
}

void MemoryImageBuffer::UnmapPixels() {}

} // namespace Corvanth
