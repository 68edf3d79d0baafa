#pragma once
// The cursor strip the cursor tests draw: four 16 x 16 frames whose every pixel tells its frame
// (red), column (green) and row (blue) within the frame, so a read-back pixel shows what landed.

#include "platform/image/BufferImage.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"

#include <cstdint>

namespace Corvanth::Testing
{

constexpr std::uint32_t kFrames = 4;
constexpr std::uint32_t kFrameSide = 16;

inline std::uint32_t StripPixel(std::uint32_t frame, std::uint32_t column, std::uint32_t row)
{
    return 0xFF000000u | (frame * 60 + 30) | (column * 16) << 8 | (row * 16) << 16;
}

// "rgba32" pixels of a strip of that size, cut into frames of kFrameSide columns.
inline RefPtr<BufferImage> StripPixels(std::uint32_t width, std::uint32_t height)
{
    RefPtr<BufferImage> pixels = FormattedImage::Create(width, height, PixelFormat::FromName("rgba32"));
    ImageLock lock(*pixels, "fill", LockMode::WriteOnly);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            pixels->SetPixel(x, y, StripPixel(x / kFrameSide, x % kFrameSide, y));
    return pixels;
}

} // namespace Corvanth::Testing
