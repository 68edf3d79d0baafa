#pragma once
// A formatted image whose pixels are read in one known PixelFormat of 16, 24 or 32 bits. The
// common formats have their own row loops; any other masks take the general loop. Used by the
// thread that holds its lock.

#include "FormattedImage.h"
#include "PixelFormat.h"

namespace Corvanth
{

class BufferImage : public FormattedImage
{
public:
    // Picks the form for the format's pixel size (16, 24 or 32 bits; others throw "Format must be
    // 16, 24, or 32 bits."); the form checks the buffer's depth.
    static RefPtr<BufferImage> Create(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format);

    std::size_t GetSize() const override;
    const RefPtr<PixelFormat>& GetRgbFormat() const override { return m_format; }
    const RefPtr<PixelFormat>& GetFormat() const { return m_format; }

    using FormattedImage::Fill;
    using FormattedImage::ReadPixels;
    using FormattedImage::WritePixels;

    // Equal masks and pixel size copy rows unchanged; otherwise through colours. Different sizes
    // throw "target: Dimensions must be identical.".
    void CopyTo(BufferImage* target);
    // The image itself when the format is equal, else a new in-memory image in that format.
    RefPtr<BufferImage> ConvertTo(const RefPtr<PixelFormat>& format);

protected:
    BufferImage(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format);

private:
    RefPtr<PixelFormat> m_format;
};

} // namespace Corvanth
