#pragma once
// An image buffer read in a pixel format: every per-pixel operation in terms of 32-bit colours
// (red in bits 0-7, green 8-15, blue 16-23, alpha 24-31). The address-based operations need the
// image locked through an ImageLock by the calling thread.

#include "core/WeakRefCounted.h"
#include "ImageBuffer.h"

#include <cstddef>
#include <cstdint>

namespace Corvanth
{

class BufferImage;
class ImageAlphaHitTest;
class PixelFormat;

class FormattedImage : public WeakRefCounted
{
public:
    // Makes the buffer that an image of that size and format keeps its pixels in.
    using BufferFactory = RefPtr<ImageBuffer> (*)(std::uint32_t width, std::uint32_t height,
                                                  const RefPtr<PixelFormat>& format);

    // A 16-, 24- or 32-bit image over the buffer; other formats throw "Format must be 16, 24, or
    // 32 bits.", a buffer of another depth "buffer: ..." (the form's own text).
    static RefPtr<BufferImage> Create(const RefPtr<ImageBuffer>& buffer, const RefPtr<PixelFormat>& format);
    static RefPtr<BufferImage> CreateWithFactory(std::uint32_t width, std::uint32_t height,
                                                 const RefPtr<PixelFormat>& format, BufferFactory factory);
    // In memory, pixels uncleared.
    static RefPtr<BufferImage> Create(std::uint32_t width, std::uint32_t height,
                                      const RefPtr<PixelFormat>& format);

    std::size_t GetSize() const override;
    std::size_t GetExternalSize() const override;

    // Row operations on pixels of a locked image; each converts count pixels in one call.
    virtual void EndianSwap(bool swap);
    virtual void Fill(std::uint8_t* destination, std::uint32_t color, std::size_t count) = 0;
    virtual void ReadPixels(const std::uint8_t* source, std::uint32_t* colors, std::size_t count) const = 0;
    virtual void WritePixels(std::uint8_t* destination, const std::uint32_t* colors, std::size_t count) = 0;
    // Sets bit firstX + i of row y for each non-zero raw pixel; other bits stay.
    virtual void WriteMask(const std::uint8_t* source, ImageAlphaHitTest& mask, std::uint32_t firstX,
                           std::uint32_t y, std::size_t count) const = 0;
    // Throws NotSupportedException "Format does not support a known RGB format." here.
    virtual const RefPtr<PixelFormat>& GetRgbFormat() const;

    const RefPtr<ImageBuffer>& GetBuffer() const { return m_buffer; }
    std::uint32_t GetWidth() const { return m_buffer->GetWidth(); }
    std::uint32_t GetHeight() const { return m_buffer->GetHeight(); }
    std::uint32_t GetBytesPerPixel() const { return m_buffer->GetBytesPerPixel(); }
    std::uint32_t GetBitsPerPixel() const { return m_buffer->GetBitsPerPixel(); }
    bool IsLocked() const { return m_buffer->IsLocked(); }
    std::uint8_t* GetPixels() const { return m_pixels; }
    std::ptrdiff_t GetPitch() const { return m_pitch; }
    std::uint8_t* GetPixelAddress(std::uint32_t x, std::uint32_t y) const
    {
        return m_pixels + static_cast<std::ptrdiff_t>(y) * m_pitch +
               static_cast<std::ptrdiff_t>(x) * m_buffer->GetBytesPerPixel();
    }

    // Shorthands on a locked image; the caller keeps the pixels inside the image.
    void SetPixel(std::uint32_t x, std::uint32_t y, std::uint32_t color);
    std::uint32_t GetPixel(std::uint32_t x, std::uint32_t y) const;
    void WritePixels(std::uint32_t x, std::uint32_t y, const std::uint32_t* colors, std::size_t count);
    void ReadPixels(std::uint32_t x, std::uint32_t y, std::uint32_t* colors, std::size_t count) const;
    void Fill(std::uint32_t x, std::uint32_t y, std::uint32_t color, std::size_t count);
    // Rows y1 to y2 - 1, each from x1 for x2 - x1 pixels.
    void FillRectangle(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2,
                       std::uint32_t color);
    // Every pixel outside [x1, x2) x [y1, y2).
    void FillOutside(std::uint32_t x1, std::uint32_t x2, std::uint32_t y1, std::uint32_t y2,
                     std::uint32_t color);
    bool IsRowEmpty(std::uint32_t y) const;
    bool IsColumnEmpty(std::uint32_t x, std::uint32_t firstRow, std::uint32_t endRow) const;
    // A cleared mask of the image's size with the bit of every non-zero pixel set.
    RefPtr<ImageAlphaHitTest> BuildMask() const;

    // These lock the image themselves.
    // The box [left, right) x [top, bottom) of the pixels that do not read as colour 0; an image
    // with none gives left = right = width and top = bottom = height.
    void ComputeBoundingBox(std::uint32_t& left, std::uint32_t& right, std::uint32_t& top,
                            std::uint32_t& bottom);
    // Converts through colours, one row at a time.
    void CopyRegionTo(std::uint32_t sourceX1, std::uint32_t sourceY1, std::uint32_t sourceX2,
                      std::uint32_t sourceY2, FormattedImage* target, std::uint32_t targetX,
                      std::uint32_t targetY);
    // Nothing happens without an alpha channel.
    void Premultiply();
    void Unpremultiply();

protected:
    explicit FormattedImage(const RefPtr<ImageBuffer>& buffer);

private:
    friend class ImageLock;

    RefPtr<ImageBuffer> m_buffer;
    std::uint8_t* m_pixels = nullptr;
    std::ptrdiff_t m_pitch = 0;
};

} // namespace Corvanth
