#pragma once
// Shows high-resolution art at a lower display scale: a block of source pixels ("rgba32" layout)
// is reduced by 2^shift in both directions with a box filter in linear light (alpha averaged as
// it is). Used by one thread at a time: the decoder that fills the block.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Corvanth
{

class HighResDownsampler
{
public:
    static constexpr std::uint32_t kMaxShift = 8;

    // The block is cleared; width x height is checked before allocating (std::bad_alloc above
    // 4 GiB) and a shift above kMaxShift is out of range. Builds both gamma tables.
    HighResDownsampler(std::uint32_t width, std::uint32_t height, std::uint32_t shift);

    std::uint32_t GetSourceWidth() const { return m_width; }
    std::uint32_t GetSourceHeight() const { return m_height; }
    std::size_t GetSourceRowBytes() const { return static_cast<std::size_t>(m_width) * 4; }
    std::uint32_t GetShift() const { return m_shift; }
    std::uint32_t GetOutputWidth() const { return m_width >> m_shift; }
    std::uint32_t GetOutputHeight() const { return m_height >> m_shift; }
    // Width x height pixels, row after row, red in bits 0-7 and alpha in 24-31.
    std::uint32_t* GetSourceBlock() const { return m_block.get(); }
    void ClearSourceBlock();

    // Writes GetOutputHeight() rows of GetOutputWidth() pixels at the destination pitch.
    // alphaCorrection is the 256 x 256 [alpha][channel] table of the sRGB texture upload, or null
    // for none; with it, every source pixel except the opaque and the all-zero ones has its colour
    // corrected first, at shift 0 as well. The source block is left as it was.
    void Downsample(const std::uint8_t* alphaCorrection, std::uint8_t* destination,
                    std::ptrdiff_t destinationPitch) const;

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_shift;
    std::unique_ptr<std::uint32_t[]> m_block;
};

} // namespace Corvanth
