/*
 * Keeps one bit per pixel of an image, so that testing a rectangle needs no access to the colours.
 * Resize and assignment both go through ResizeUncleared, which sets the dimensions and storage but
 * leaves the contents to its caller: Resize zeroes them, assignment copies over them.
 */
#include "ImageAlphaHitTest.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Corvanth
{

namespace
{

// A mask of a 32768 x 32768 texture is 128 MiB; sizes from files above 4 GiB are refused.
constexpr std::uint64_t kMaxMaskBytes = std::uint64_t(1) << 32;

} // namespace

ImageAlphaHitTest& ImageAlphaHitTest::operator=(const ImageAlphaHitTest& other)
{
    if (this == &other)
        return *this;
    ResizeUncleared(other.m_width, other.m_height);
    if (GetByteSize() != 0)
        std::memcpy(m_bits.get(), other.m_bits.get(), GetByteSize());
    return *this;
}

std::size_t ImageAlphaHitTest::GetSize() const
{
    return sizeof(*this);
}

std::size_t ImageAlphaHitTest::GetExternalSize() const
{
    return static_cast<std::size_t>(GetByteSize());
}

void ImageAlphaHitTest::ResizeUncleared(std::uint32_t width, std::uint32_t height)
{
    // With equal dimensions the storage and its old bits are kept.
    if (width == m_width && height == m_height)
        return;
    // Rows start on whole bytes: a width of 10 takes 2 bytes, so 10 x 3 pixels take 6. Adding 7 in
    // 64 bits keeps widths near the 32-bit limit from wrapping to 0.
    const std::uint32_t bytesPerRow = static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) + 7) / 8);
    const std::uint64_t bytes = static_cast<std::uint64_t>(bytesPerRow) * height;
    if (bytes > kMaxMaskBytes)
        throw std::bad_alloc();
    std::unique_ptr<std::uint8_t[]> bits;
    if (bytes != 0)
        bits = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(bytes));
    // Members change only after the allocation has succeeded, so a throw leaves the old mask
    // usable.
    m_bits = std::move(bits);
    m_width = width;
    m_height = height;
    m_bytesPerRow = bytesPerRow;
}

void ImageAlphaHitTest::Resize(std::uint32_t width, std::uint32_t height)
{
    ResizeUncleared(width, height);
    // Needed even when the size is unchanged, as the old bits are then still there.
    if (GetByteSize() != 0)
        std::memset(m_bits.get(), 0, GetByteSize());
}

bool ImageAlphaHitTest::HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const
{
    // Clipped in 64 bits to the mask, which keeps GetBit in range; a rectangle wholly outside, or
    // an empty mask, runs no iteration and gives false.
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, m_width);
    const std::int64_t bottom = std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, m_height);
    for (std::int64_t row = top; row < bottom; ++row)
        for (std::int64_t column = left; column < right; ++column)
            if (GetBit(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)))
                return true;
    return false;
}

} // namespace Corvanth
