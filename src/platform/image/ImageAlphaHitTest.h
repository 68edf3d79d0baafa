#pragma once
// A 1-bit-per-pixel mask of the visible pixels of an image, least significant bit first in each
// byte, asked by the hit tests of images and image chains. Built and read on one thread at a time.

#include "core/RefCounted.h"

#include <cstdint>
#include <memory>

namespace Corvanth
{

class ImageAlphaHitTest : public RefCounted
{
public:
    ImageAlphaHitTest() = default;
    ImageAlphaHitTest& operator=(const ImageAlphaHitTest& other);

    std::size_t GetSize() const override;
    std::size_t GetExternalSize() const override;

    std::uint32_t GetWidth() const { return m_width; }
    std::uint32_t GetHeight() const { return m_height; }
    std::uint32_t GetBytesPerRow() const { return m_bytesPerRow; }
    std::uint8_t* GetBits() const { return m_bits.get(); }

    // Reallocates when the size differs, then clears every bit.
    void Resize(std::uint32_t width, std::uint32_t height);
    // Reallocates when the size differs and leaves the bits as they are.
    void ResizeUncleared(std::uint32_t width, std::uint32_t height);

    bool GetBit(std::uint32_t x, std::uint32_t y) const
    {
        return (m_bits[static_cast<std::size_t>(y) * m_bytesPerRow + x / 8] >> (x % 8)) & 1;
    }
    void SetBit(std::uint32_t x, std::uint32_t y)
    {
        m_bits[static_cast<std::size_t>(y) * m_bytesPerRow + x / 8] |=
            static_cast<std::uint8_t>(1u << (x % 8));
    }

    // Whether any bit inside the rectangle is set; the rectangle is clipped to the mask.
    bool HitTest(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const;

private:
    std::uint64_t GetByteSize() const { return static_cast<std::uint64_t>(m_bytesPerRow) * m_height; }

    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_bytesPerRow = 0;
    std::unique_ptr<std::uint8_t[]> m_bits;
};

} // namespace Corvanth
