#pragma once
// Presents another image buffer upside down (row 0 is the source's last row, the pitch negated),
// which is how bottom-up bitmap files are read and written. Locking it locks the source.

#include "ImageBuffer.h"

namespace Corvanth
{

class FlippedImageBuffer : public ImageBuffer
{
public:
    // Over a new uncleared memory buffer of that size.
    static RefPtr<FlippedImageBuffer> Create(std::uint32_t width, std::uint32_t height,
                                             std::uint32_t bitsPerPixel);
    // Over the given buffer, with its size and depth; null throws the argument-null error.
    static RefPtr<FlippedImageBuffer> Create(const RefPtr<ImageBuffer>& source);

    std::size_t GetSize() const override;
    const RefPtr<ImageBuffer>& GetSource() const { return m_source; }

protected:
    bool MapPixels(std::uint8_t*& pixels, std::ptrdiff_t& pitch, std::uint32_t mode) override;
    void UnmapPixels() override;

private:
    explicit FlippedImageBuffer(const RefPtr<ImageBuffer>& source);

    RefPtr<ImageBuffer> m_source;
};

} // namespace Corvanth
