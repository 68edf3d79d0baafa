#include "SurfaceBudget.h"

#include "core/Exceptions.h"

namespace Corvanth
{

namespace
{

constexpr std::uint64_t kMebibyte = std::uint64_t(1) << 20;

} // namespace

void CheckDecodedSurface(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                         const std::string& what)
{
    if (width == 0 || height == 0 || bytesPerPixel == 0)
        return;
    // A division instead of the product, which 64 bits cannot always hold.
    const std::uint64_t rowBytes = std::uint64_t{width} * bytesPerPixel;
    if (rowBytes <= kDecodedSurfaceBudget && height <= kDecodedSurfaceBudget / rowBytes)
        return;
    // Whole and partial mebibytes of pixels apart, so that the count stays exact.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    const std::uint64_t mebibytes = (pixels / kMebibyte) * bytesPerPixel +
                                    ((pixels % kMebibyte) * bytesPerPixel + kMebibyte - 1) / kMebibyte;
    throw BadImageFormatException(what + " is too large: " + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels of " + std::to_string(bytesPerPixel) +
                                  " bytes take " + std::to_string(mebibytes) +
                                  " MiB, more than the " + std::to_string(kDecodedSurfaceBudget / kMebibyte) +
                                  " MiB that one decoded surface may take.");
}

} // namespace Corvanth
