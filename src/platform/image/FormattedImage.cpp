/*
 * Carries the operations that work on an image in any pixel format: single pixels, fills,
 * empty-border search, hit mask, region copy and alpha premultiplication. They find a row with
 * GetPixelAddress and leave the format to the virtual ReadPixels, WritePixels, Fill and WriteMask,
 * which trade in 32-bit colours with alpha in the top byte. The bounding box, copy and premultiply
 * methods take an ImageLock around their loops; the pixel, fill and mask methods take none
 * themselves. Coordinate ranges are half-open, so x2 and y2 lie just outside.
 */
#include "FormattedImage.h"

#include "core/Exceptions.h"
#include "BufferImage.h"
#include "ImageAlphaHitTest.h"
#include "ImageLock.h"
#include "MemoryImageBuffer.h"
#include "PixelFormat.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Corvanth
{

namespace
{

// floor(x / 255) for 0 <= x < 65535, with adds and shifts only.
inline std::uint32_t DivideBy255(std::uint32_t x)
{
    // For 200 x 128 = 25600 this is (25600 + 1 + 100) >> 8 = 100, the floor of 100.39. The largest
    // product, 255 x 255 = 65025, gives 65280 >> 8 = 255, and that sum still fits 16 bits.
    return (x + 1 + (x >> 8)) >> 8;
}

// Colours in memory, four bytes each (R, G, B, A), at any alignment.
void PremultiplyRow(void* row, std::size_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(row);
    std::size_t i = 0;
#ifdef __SSE2__
    // Four colours at a time in 16-bit lanes: the products fit, and so does the division's sum.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4)
    {
        const __m128i color = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * i));
        __m128i low = _mm_unpacklo_epi8(color, zero);
        __m128i high = _mm_unpackhi_epi8(color, zero);
        // Selector 0xFF copies lane 3, the alpha, over all four lanes of a colour; the low and
        // high shuffles each serve one of the two colours in the register.
        const __m128i lowAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0xFF), 0xFF);
        const __m128i highAlpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0xFF), 0xFF);
        low = _mm_mullo_epi16(low, lowAlpha);
        high = _mm_mullo_epi16(high, highAlpha);
        // The same sum as DivideBy255, done in each lane; logical shifts keep products above 32767
        // from being taken as negative.
        low = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(low, one), _mm_srli_epi16(low, 8)), 8);
        high = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(high, one), _mm_srli_epi16(high, 8)), 8);
        const __m128i product = _mm_packus_epi16(low, high);
        // The multiplication also squared the alpha, so the alpha byte is taken from the original
        // colour and only the other three from the product.
        const __m128i result =
            _mm_or_si128(_mm_andnot_si128(alphaBytes, product), _mm_and_si128(alphaBytes, color));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 4 * i), result);
    }
#endif
    // Handles the last 0 to 3 colours, or the whole row without SSE2, with the same rounding, so a
    // pixel's result does not depend on its position.
    for (; i < count; ++i)
    {
        std::uint32_t color;
        std::memcpy(&color, bytes + 4 * i, 4);
        const std::uint32_t alpha = color >> 24;
        const std::uint32_t red = DivideBy255((color & 0xFF) * alpha);
        const std::uint32_t green = DivideBy255(((color >> 8) & 0xFF) * alpha);
        const std::uint32_t blue = DivideBy255(((color >> 16) & 0xFF) * alpha);
        color = red | (green << 8) | (blue << 16) | (color & 0xFF000000u);
        std::memcpy(bytes + 4 * i, &color, 4);
    }
}

// [alpha][channel] = min(255, channel x 255 / alpha); the alpha 0 row is never read.
struct UnpremultiplyTable
{
    std::array<std::uint8_t, 256 * 256> entries{};
    // Alpha 128 and channel 100 give 25500 / 128 = 199. The cap is for a channel larger than its
    // alpha, which premultiplied data should not hold: 200 at alpha 100 would give 510 and no
    // longer fit the byte.
    UnpremultiplyTable()
    {
        for (std::uint32_t alpha = 1; alpha < 256; ++alpha)
            for (std::uint32_t channel = 0; channel < 256; ++channel)
                entries[alpha * 256 + channel] =
                    static_cast<std::uint8_t>(std::min(channel * 255 / alpha, 255u));
    }
};

void UnpremultiplyRow(std::uint32_t* colors, std::size_t count)
{
    // Built on the first call and kept, 64 KB in size; the language makes this first construction
    // safe between threads.
    static const UnpremultiplyTable table;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint32_t color = colors[i];
        const std::uint32_t alpha = color >> 24;
        // Nothing can be recovered at alpha 0, where premultiplying left the channels at 0, so the
        // whole colour becomes 0. This also avoids the unused table row.
        if (alpha == 0)
        {
            colors[i] = 0;
            continue;
        }
        // Dividing by full alpha gives the channel back, so opaque pixels stay as they are.
        if (alpha == 255)
            continue;
        const std::uint8_t* row = table.entries.data() + alpha * 256;
        colors[i] = row[color & 0xFF] | (std::uint32_t(row[(color >> 8) & 0xFF]) << 8) |
                    (std::uint32_t(row[(color >> 16) & 0xFF]) << 16) | (color & 0xFF000000u);
    }
}

} // namespace

FormattedImage::FormattedImage(const RefPtr<ImageBuffer>& buffer) : m_buffer(buffer)
{
    if (!m_buffer)
        ThrowNullPointerException("##variable");
}

RefPtr<BufferImage> FormattedImage::Create(const RefPtr<ImageBuffer>& buffer,
                                           const RefPtr<PixelFormat>& format)
{
    if (!buffer || !format)
        ThrowNullPointerException("##variable");
    return BufferImage::Create(buffer, format);
}

RefPtr<BufferImage> FormattedImage::CreateWithFactory(std::uint32_t width, std::uint32_t height,
                                                      const RefPtr<PixelFormat>& format,
                                                      BufferFactory factory)
{
    if (!format)
        ThrowNullPointerException("##variable");
    if (!factory)
        ThrowNullPointerException("factory");
    // A null buffer from the factory is caught by the check in Create.
    return Create(factory(width, height, format), format);
}

RefPtr<BufferImage> FormattedImage::Create(std::uint32_t width, std::uint32_t height,
                                           const RefPtr<PixelFormat>& format)
{
    return CreateWithFactory(width, height, format, &MemoryImageBuffer::CreateForFormat);
}

std::size_t FormattedImage::GetSize() const
{
    return sizeof(*this);
}

std::size_t FormattedImage::GetExternalSize() const
{
    return m_buffer ? m_buffer->GetSize() + m_buffer->GetExternalSize() : 0;
}

void FormattedImage::EndianSwap(bool) {}

const RefPtr<PixelFormat>& FormattedImage::GetRgbFormat() const
{
    // The base class knows no format. Premultiply and Unpremultiply ask for it first, so on an
    // image that does not override this they throw before taking the lock.
    throw NotSupportedException("Format does not support a known RGB format.");
}

void FormattedImage::SetPixel(std::uint32_t x, std::uint32_t y, std::uint32_t color)
{
    WritePixels(GetPixelAddress(x, y), &color, 1);
}

std::uint32_t FormattedImage::GetPixel(std::uint32_t x, std::uint32_t y) const
{
    std::uint32_t color = 0;
    ReadPixels(GetPixelAddress(x, y), &color, 1);
    return color;
}

void FormattedImage::WritePixels(std::uint32_t x, std::uint32_t y, const std::uint32_t* colors,
                                 std::size_t count)
{
    WritePixels(GetPixelAddress(x, y), colors, count);
}

void FormattedImage::ReadPixels(std::uint32_t x, std::uint32_t y, std::uint32_t* colors,
                                std::size_t count) const
{
    ReadPixels(GetPixelAddress(x, y), colors, count);
}

void FormattedImage::Fill(std::uint32_t x, std::uint32_t y, std::uint32_t color, std::size_t count)
{
    Fill(GetPixelAddress(x, y), color, count);
}

void FormattedImage::FillRectangle(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2,
                                   std::uint32_t color)
{
    // The count x2 - x1 is unsigned and would wrap to a huge number for a reversed range. Reversed
    // rows need no test, as the loop then does not run. Nothing is clipped to the image, so the
    // caller must keep the rectangle inside it.
    if (x2 <= x1)
        return;
    for (std::uint32_t y = y1; y < y2; ++y)
        Fill(GetPixelAddress(x1, y), color, x2 - x1);
}

// Fills everything except the rectangle from x1, y1 to x2, y2; note that both x values come first
// here, unlike in FillRectangle. The four bands do not overlap. In a 10 x 8 image with x 2 to 7
// and y 1 to 6 kept, they hold 10 + 10 + 15 + 20 = 55 pixels, which is 80 less the 25 kept.
void FormattedImage::FillOutside(std::uint32_t x1, std::uint32_t x2, std::uint32_t y1, std::uint32_t y2,
                                 std::uint32_t color)
{
    const std::uint32_t width = GetWidth();
    const std::uint32_t height = GetHeight();
    FillRectangle(0, 0, width, y1, color);
    FillRectangle(0, y1, x1, y2, color);
    FillRectangle(x2, y1, width, y2, color);
    FillRectangle(0, y2, width, height, color);
}

bool FormattedImage::IsRowEmpty(std::uint32_t y) const
{
    // A few pixels per call, stopping at the first chunk with a visible pixel.
    constexpr std::uint32_t kChunk = 64;
    std::uint32_t colors[kChunk];
    const std::uint32_t width = GetWidth();
    for (std::uint32_t x = 0; x < width; x += kChunk)
    {
        // The last chunk is cut to what is left of the row: a width of 150 is read as 64, 64 and
        // 22.
        const std::uint32_t count = std::min(kChunk, width - x);
        ReadPixels(GetPixelAddress(x, y), colors, count);
        // Only colour 0 counts as empty; a pixel with alpha 0 and other channels set ends the
        // search.
        for (std::uint32_t i = 0; i < count; ++i)
            if (colors[i] != 0)
                return false;
    }
    return true;
}

bool FormattedImage::IsColumnEmpty(std::uint32_t x, std::uint32_t firstRow, std::uint32_t endRow) const
{
    // An empty row range returns true, which ComputeBoundingBox meets when the whole image is
    // empty.
    for (std::uint32_t y = firstRow; y < endRow; ++y)
        if (GetPixel(x, y) != 0)
            return false;
    return true;
}

RefPtr<ImageAlphaHitTest> FormattedImage::BuildMask() const
{
    RefPtr<ImageAlphaHitTest> mask = MakeRef<ImageAlphaHitTest>();
    mask->Resize(GetWidth(), GetHeight());
    for (std::uint32_t y = 0; y < GetHeight(); ++y)
        WriteMask(GetPixelAddress(0, y), *mask, 0, y, GetWidth());
    return mask;
}

void FormattedImage::ComputeBoundingBox(std::uint32_t& left, std::uint32_t& right, std::uint32_t& top,
                                        std::uint32_t& bottom)
{
    ImageLock lock(*this, "ComputeBoundingBox", LockMode::ReadWrite);
    const std::uint32_t width = GetWidth();
    const std::uint32_t height = GetHeight();
    left = 0;
    right = width;
    top = 0;
    bottom = height;
    // The rows are trimmed first, so that the column tests need to look only at rows between top
    // and bottom. On an entirely empty image top runs to the height and left to the width, which
    // gives an empty box with left == right and top == bottom.
    while (top < height && IsRowEmpty(top))
        ++top;
    while (top < bottom && IsRowEmpty(bottom - 1))
        --bottom;
    while (left < width && IsColumnEmpty(left, top, bottom))
        ++left;
    while (left < right && IsColumnEmpty(right - 1, top, bottom))
        --right;
    lock.Release();
}

void FormattedImage::CopyRegionTo(std::uint32_t sourceX1, std::uint32_t sourceY1, std::uint32_t sourceX2,
                                  std::uint32_t sourceY2, FormattedImage* target, std::uint32_t targetX,
                                  std::uint32_t targetY)
{
    if (!target)
        ThrowNullPointerException("##variable");
    if (sourceX2 < sourceX1)
        throw std::invalid_argument("sourceX1: Must not be greater than sourceX2.");
    if (sourceY2 < sourceY1)
        throw std::invalid_argument("sourceY1: Must not be greater than sourceY2.");
    if (sourceX2 > GetWidth())
        throw std::invalid_argument("sourceX2: Must not be greater than the image width.");
    if (sourceY2 > GetHeight())
        throw std::invalid_argument("sourceY2: Must not be greater than the image height.");
    const std::uint32_t width = sourceX2 - sourceX1;
    const std::uint32_t height = sourceY2 - sourceY1;
    // The sum is taken in 64 bits because targetX near the 32-bit limit would wrap: 0xFFFFFFFF + 2
    // would become 1 and pass the test.
    if (target->GetWidth() < static_cast<std::uint64_t>(targetX) + width)
        throw std::invalid_argument("target: Not wide enough.");
    if (target->GetHeight() < static_cast<std::uint64_t>(targetY) + height)
        throw std::invalid_argument("target: Not tall enough.");
    // One row of colours serves as the meeting point of the two formats. It is allocated before
    // the locks, so a failed allocation leaves none held.
    std::vector<std::uint32_t> row(width);
    // A write-only lock lets a texture buffer skip fetching its contents, which would lose the
    // target's pixels outside the region; only a copy that covers the whole target may use it.
    const bool coversTarget = width == target->GetWidth() && height == target->GetHeight();
    ImageLock from(*this, "CopyRegionTo source", LockMode::ReadOnly);
    ImageLock to(*target, "CopyRegionTo target", coversTarget ? LockMode::WriteOnly : LockMode::ReadWrite);
    for (std::uint32_t r = 0; r < height; ++r)
    {
        ReadPixels(GetPixelAddress(sourceX1, sourceY1 + r), row.data(), width);
        target->WritePixels(target->GetPixelAddress(targetX, targetY + r), row.data(), width);
    }
    to.Release();
    from.Release();
}

void FormattedImage::Premultiply()
{
    // Without an alpha channel pixels read back as opaque or as 0, and premultiplying changes
    // neither, so the lock is not even taken.
    if (!GetRgbFormat()->HasAlpha())
        return;
    ImageLock lock(*this, "Premultiply", LockMode::ReadWrite);
    const std::uint32_t width = GetWidth();
    const PixelFormat& format = *GetRgbFormat();
    // Pixels already in the colour layout are premultiplied where they lie.
    if (format.GetBytesPerPixel() == 4 && format.GetMask(0) == 0xFF && format.GetMask(1) == 0xFF00 &&
        format.GetMask(2) == 0xFF0000 && format.GetMask(3) == 0xFF000000u)
    {
        // PremultiplyRow loads and stores without alignment demands, so it can run directly on the
        // image's memory, and the row buffer and both conversions fall away.
        for (std::uint32_t y = 0; y < GetHeight(); ++y)
            PremultiplyRow(GetPixelAddress(0, y), width);
        lock.Release();
        return;
    }
    std::vector<std::uint32_t> row(width);
    for (std::uint32_t y = 0; y < GetHeight(); ++y)
    {
        std::uint8_t* pixels = GetPixelAddress(0, y);
        ReadPixels(pixels, row.data(), width);
        // Each call multiplies by alpha again, so an image must be premultiplied just once. In
        // formats with narrow channels the write back also drops low bits.
        PremultiplyRow(row.data(), width);
        WritePixels(pixels, row.data(), width);
    }
    lock.Release();
}

void FormattedImage::Unpremultiply()
{
    if (!GetRgbFormat()->HasAlpha())
        return;
    ImageLock lock(*this, "Unpremultiply", LockMode::ReadWrite);
    const std::uint32_t width = GetWidth();
    // Rows go through this buffer in every format, because UnpremultiplyRow indexes them as
    // aligned 32-bit colours.
    std::vector<std::uint32_t> row(width);
    for (std::uint32_t y = 0; y < GetHeight(); ++y)
    {
        std::uint8_t* pixels = GetPixelAddress(0, y);
        ReadPixels(pixels, row.data(), width);
        // Only an approximate inverse of Premultiply, since that rounds down: channel 200 at alpha
        // 128 becomes 100 and returns as 199.
        UnpremultiplyRow(row.data(), width);
        WritePixels(pixels, row.data(), width);
    }
    lock.Release();
}

} // namespace Corvanth
