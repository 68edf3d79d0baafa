#pragma once
// Uncompressed Windows bitmaps of 24 or 32 bits per pixel with a 40-byte (or larger) information
// header. Loads report alpha mode 2 (opaque); saves are 24-bit, bottom-up.

#include "ImageCodec.h"

namespace Corvanth
{

class BmpCodec : public ImageCodec
{
public:
    static constexpr std::uint32_t kHeaderSize = 54;

    BmpCodec();

    // Throws BadImageFormatException with the text of the first check that fails, the decoded-
    // surface budget's (SurfaceBudget.h) among them.
    void Load(RefPtr<BufferImage>& image, const ImageLoadOptions& options, std::int32_t& alphaMode) override;
    // Throws FileException "Failed writing the bitmap's file header." or the row writer's error.
    void Save(BufferImage& image) override;
};

} // namespace Corvanth
