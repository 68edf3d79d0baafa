/*
 * Gives access to another buffer's memory with the rows in reverse order, without copying a pixel.
 * Create wraps a given source or a new memory buffer; MapPixels locks that source and turns its
 * address and pitch around, and UnmapPixels releases that lock.
 */
#include "FlippedImageBuffer.h"

#include "core/Exceptions.h"
#include "MemoryImageBuffer.h"

namespace Corvanth
{

FlippedImageBuffer::FlippedImageBuffer(const RefPtr<ImageBuffer>& source)
    : ImageBuffer(source->GetWidth(), source->GetHeight(), source->GetBitsPerPixel()), m_source(source)
{
}

RefPtr<FlippedImageBuffer> FlippedImageBuffer::Create(std::uint32_t width, std::uint32_t height,
                                                      std::uint32_t bitsPerPixel)
{
    return Create(MemoryImageBuffer::CreateUncleared(width, height, bitsPerPixel));
}

RefPtr<FlippedImageBuffer> FlippedImageBuffer::Create(const RefPtr<ImageBuffer>& source)
{
    // The constructor reads the source's size in its initialiser list, so null must be stopped
    // here.
    if (!source)
        ThrowNullPointerException("##variable");
    return RefPtr<FlippedImageBuffer>(new FlippedImageBuffer(source));
}

std::size_t FlippedImageBuffer::GetSize() const
{
    return sizeof(*this);
}

bool FlippedImageBuffer::MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode)
{
    std::uint8_t* sourcePixels = nullptr;
    std::ptrdiff_t sourcePitch = 0;
    if (!m_source->Lock(sourcePixels, sourcePitch, mode))
        return false;
    // With 4 rows and a source pitch of 16, row 0 starts at byte 48 and the pitch is -16, so row 3
    // lands on byte 0. At height 0 the unsigned height - 1 would wrap.
    const std::uint32_t height = m_source->GetHeight();
    pixels =
        height == 0 ? sourcePixels : sourcePixels + static_cast<std::ptrdiff_t>(height - 1) * sourcePitch;
    pitch = -sourcePitch;
    return true;
}

void FlippedImageBuffer::UnmapPixels()
{
    m_source->Unlock();
}

} // namespace Corvanth
