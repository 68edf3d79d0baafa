#pragma once
// The one limit on the memory that decoding a file may ask for: every image codec and every art
// chain checks the surface it is about to allocate against it first, so that a header of a few
// bytes cannot make the client allocate and fill gigabytes. Real art stays far below it; the
// largest picture the PNG codec accepts (16384 x 16384 at 4 bytes a pixel) takes exactly all of it.

#include <cstdint>
#include <string>

namespace Corvanth
{

// Bytes that one decoded surface may take: 1 GiB.
inline constexpr std::uint64_t kDecodedSurfaceBudget = std::uint64_t(1) << 30;

// Throws BadImageFormatException "<what> is too large: <width> x <height> pixels of <bytes>
// bytes take <n> MiB, more than the 1024 MiB that one decoded surface may take." when the
// surface passes kDecodedSurfaceBudget (n rounded up). Exact for any 32-bit sides; an empty
// surface always passes.
void CheckDecodedSurface(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                         const std::string& what);

} // namespace Corvanth
