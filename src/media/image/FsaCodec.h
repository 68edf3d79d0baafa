#pragma once
// The client's raw screenshot format: a 128-byte header ("FSA", version 1, 16-bit width and
// height) and then the rows top first as blue, green, red bytes. Loads report alpha mode 2.

#include "ImageCodec.h"

namespace Corvanth
{

class FsaCodec : public ImageCodec
{
public:
    static constexpr std::uint32_t kHeaderSize = 128;
    static constexpr std::uint32_t kMaxSide = 65535;

    FsaCodec();

    // Throws BadImageFormatException with the text of the first check that fails, the decoded-
    // surface budget's (SurfaceBudget.h) among them.
    void Load(RefPtr<BufferImage>& image, const ImageLoadOptions& options, std::int32_t& alphaMode) override;
    // An image wider or taller than kMaxSide throws FileException "Image is too large for a
    // screenshot file."; write failures throw FileException "Failed writing the FSA file header."
    // or the row writer's error.
    void Save(BufferImage& image) override;
};

} // namespace Corvanth
