/*
 * Shrinks a block of 32-bit pixels by a power of two in each direction. The constructor checks the
 * size, allocates the source block and has the gamma tables built; once the block is filled,
 * Downsample writes the result to the caller's memory. Colours are turned into linear values,
 * averaged and turned back, while alpha is averaged as plain integers. An optional table corrects
 * each pixel by its alpha first.
 */
#include "HighResDownsampler.h"

#include "core/Exceptions.h"
#include "GammaTables.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Corvanth
{

namespace
{

// At 4 bytes per pixel this allows 2^30 pixels.
constexpr std::uint64_t kMaxBlockBytes = std::uint64_t(1) << 32;

// The table holds one row of 256 bytes per alpha value, indexed by the channel's byte: alpha 128
// and channel 10 read entry 128 x 256 + 10 = 32778. Alpha itself is kept. Opaque and all-zero
// pixels skip the table.
inline std::uint32_t CorrectPixel(std::uint32_t pixel, const std::uint8_t* table)
{
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 255 || pixel == 0)
        return pixel;
    const std::uint8_t* row = table + alpha * 256;
    return row[pixel & 0xFF] | (std::uint32_t(row[(pixel >> 8) & 0xFF]) << 8) |
           (std::uint32_t(row[(pixel >> 16) & 0xFF]) << 16) | (alpha << 24);
}

inline std::uint8_t LinearToByte(float linear, const std::uint8_t* standard)
{
    // Sums of at most n x n entries of 1.0 scaled by 1 / (n x n) never exceed 1.
    const auto index = static_cast<std::uint32_t>(linear * 65536.0f);
    return standard[std::min(index, GammaTables::kLinearSteps)];
}

// Correct is a compile-time choice, so the plain version has no test per pixel and never touches
// the table, which is null in that case.
template <bool Correct>
void CopyRows(const std::uint32_t* block, std::uint32_t width, std::uint32_t height,
              const std::uint8_t* table, std::uint8_t* destination, std::ptrdiff_t pitch)
{
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::uint32_t* in = block + static_cast<std::size_t>(y) * width;
        // The pitch is signed and the offset is computed signed, so a negative pitch walks upwards
        // through the destination.
        std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * pitch;
        if constexpr (Correct)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                const std::uint32_t pixel = CorrectPixel(in[x], table);
                // Copied as bytes because the destination need not be aligned for 32-bit writes.
                std::memcpy(out + 4 * x, &pixel, 4);
            }
        }
        else if (width != 0)
        {
            std::memcpy(out, in, static_cast<std::size_t>(width) * 4);
        }
    }
}

// FixedShift 0 means the shift is taken from the argument (any shift up to kMaxShift).
template <std::uint32_t FixedShift, bool Correct>
void Reduce(const std::uint32_t* block, std::uint32_t width, std::uint32_t height, std::uint32_t runtimeShift,
            const std::uint8_t* table, std::uint8_t* destination, std::ptrdiff_t pitch)
{
    // With a fixed shift the compiler knows the inner loops' length; only the general version
    // reads the argument.
    const std::uint32_t shift = FixedShift != 0 ? FixedShift : runtimeShift;
    const std::uint32_t n = 1u << shift;
    // Incomplete squares at the right and bottom edges are dropped: width 10 at shift 2 gives 2
    // output pixels, and the last 2 columns are not read.
    const std::uint32_t outWidth = width >> shift;
    const std::uint32_t outHeight = height >> shift;
    const float* linear = GammaTables::GetLinearFromStandard();
    const std::uint8_t* standard = GammaTables::GetStandardFromLinear();
    const float scale = 1.0f / static_cast<float>(n * n);
    for (std::uint32_t oy = 0; oy < outHeight; ++oy)
    {
        const std::uint32_t* top = block + static_cast<std::size_t>(oy) * n * width;
        std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(oy) * pitch;
        for (std::uint32_t ox = 0; ox < outWidth; ++ox)
        {
            float red = 0.0f;
            float green = 0.0f;
            float blue = 0.0f;
            std::uint32_t alpha = 0;
            // Rows top to bottom, each left to right: the order fixes the float sums.
            for (std::uint32_t dy = 0; dy < n; ++dy)
            {
                const std::uint32_t* in =
                    top + static_cast<std::size_t>(dy) * width + static_cast<std::size_t>(ox) * n;
                for (std::uint32_t dx = 0; dx < n; ++dx)
                {
                    std::uint32_t pixel = in[dx];
                    // The correction works on stored bytes, so it has to come before the look-up
                    // of linear values.
                    if constexpr (Correct)
                        pixel = CorrectPixel(pixel, table);
                    red += linear[pixel & 0xFF];
                    green += linear[(pixel >> 8) & 0xFF];
                    blue += linear[(pixel >> 16) & 0xFF];
                    alpha += pixel >> 24;
                }
            }
            // Shifting the alpha sum by 2 x shift divides it by n x n and truncates. At shift 1,
            // alphas 255, 255, 0, 0 sum to 510 and give 127, while the same four values in a
            // colour channel average to 0.5 in linear terms and give 186.
            const std::uint32_t result = LinearToByte(red * scale, standard) |
                                         (std::uint32_t(LinearToByte(green * scale, standard)) << 8) |
                                         (std::uint32_t(LinearToByte(blue * scale, standard)) << 16) |
                                         ((alpha >> (2 * shift)) << 24);
            std::memcpy(out + 4 * static_cast<std::size_t>(ox), &result, 4);
        }
    }
}

template <bool Correct>
void ReduceAny(const std::uint32_t* block, std::uint32_t width, std::uint32_t height, std::uint32_t shift,
               const std::uint8_t* table, std::uint8_t* destination, std::ptrdiff_t pitch)
{
    // Shift 0 must not reach Reduce: it is a plain copy, whereas a trip through the truncated
    // gamma tables could change a colour byte.
    switch (shift)
    {
    case 0:
        CopyRows<Correct>(block, width, height, table, destination, pitch);
        return;
    case 1:
        Reduce<1, Correct>(block, width, height, shift, table, destination, pitch);
        return;
    case 2:
        Reduce<2, Correct>(block, width, height, shift, table, destination, pitch);
        return;
    default:
        Reduce<0, Correct>(block, width, height, shift, table, destination, pitch);
        return;
    }
}

} // namespace

HighResDownsampler::HighResDownsampler(std::uint32_t width, std::uint32_t height, std::uint32_t shift)
    : m_width(width), m_height(height), m_shift(shift)
{
    if (shift > kMaxShift)
        ThrowArgumentOutOfRangeException("shift");
    // Sizes may come from art headers: the pixel count is checked before allocating.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (pixels > kMaxBlockBytes / 4)
        throw std::bad_alloc();
    // The array starts zeroed. An empty size leaves the pointer null, which ClearSourceBlock and
    // Downsample both treat as nothing to do.
    if (pixels != 0)
        m_block = std::make_unique<std::uint32_t[]>(static_cast<std::size_t>(pixels));
    // Called only for their effect: the tables are built here, so the first Downsample does not
    // pay for them.
    GammaTables::GetLinearFromStandard();
    GammaTables::GetStandardFromLinear();
}

void HighResDownsampler::ClearSourceBlock()
{
    if (m_block)
        std::memset(m_block.get(), 0, static_cast<std::size_t>(m_width) * m_height * 4);
}

// The destination needs room for height >> shift rows, each of (width >> shift) x 4 bytes, spaced
// by the pitch. The source block is left unchanged, so it can be reduced again with another
// correction table.
void HighResDownsampler::Downsample(const std::uint8_t* alphaCorrection, std::uint8_t* destination,
                                    std::ptrdiff_t destinationPitch) const
{
    if (!m_block)
        return;
    if (alphaCorrection)
        ReduceAny<true>(m_block.get(), m_width, m_height, m_shift, alphaCorrection, destination,
                        destinationPitch);
    else
        ReduceAny<false>(m_block.get(), m_width, m_height, m_shift, nullptr, destination, destinationPitch);
}

} // namespace Corvanth
