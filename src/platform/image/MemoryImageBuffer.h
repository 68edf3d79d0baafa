#pragma once
// An image buffer whose pixels live in one block of memory, rows packed with no padding. Mapping
// never fails and copies nothing. Locked by any thread through ImageBuffer::Lock.

#include "ImageBuffer.h"

#include <memory>

namespace Corvanth
{

class PixelFormat;

class MemoryImageBuffer : public ImageBuffer
{
public:
    // Above this many bytes a buffer is refused with std::bad_alloc before anything is allocated.
    static constexpr std::uint64_t kMaxBytes = std::uint64_t(1) << 32;

    // Pixels cleared to zero.
    static RefPtr<MemoryImageBuffer> Create(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t bitsPerPixel);
    // Pixels left as allocated, for decoders that overwrite every byte.
    static RefPtr<MemoryImageBuffer> CreateUncleared(std::uint32_t width, std::uint32_t height,
                                                     std::uint32_t bitsPerPixel);
    // The buffer factory of in-memory images: uncleared, with the format's pixel size.
    static RefPtr<ImageBuffer> CreateForFormat(std::uint32_t width, std::uint32_t height,
                                               const RefPtr<PixelFormat>& format);

    std::size_t GetSize() const override;
    std::size_t GetExternalSize() const override;

protected:
    bool MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode) override;
    void UnmapPixels() override;

private:
    MemoryImageBuffer(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel, bool clear);

    std::unique_ptr<std::uint8_t[]> m_block;
};

} // namespace Corvanth
