#pragma once
// The game's single-picture format: a 32-byte header ("PC1f", width, height, format tag, token
// length, version, skipped block length) and the run-length tokens of PC1::CompressRunner. Loads
// give "rgba32" with straight colours and report alpha mode 0; saves write version 2.

#include "ImageCodec.h"

namespace Corvanth
{

class PC1Codec : public ImageCodec
{
public:
    static constexpr std::uint32_t kHeaderSize = 32;
    static constexpr std::uint32_t kMagic = 0x66314350; // "PC1f"
    static constexpr std::uint32_t kFormatTag = 615530;
    static constexpr std::uint32_t kVersion = 2;

    PC1Codec();

    // Throws BadImageFormatException "File too small to be a valid PC1 image.", "PC1 is
    // invalid.", "PC1 version is unsupported (too new).", "PC1 is incomplete.", "PC1 tokens are
    // of the wrong size." or the decoder's error. Every size is checked in 64 bits before the
    // pixel buffer is made: a side above GLTextureBuffer::kMaxSide is "PC1 '<file>' is too large:
    // <w> x <h> pixels, more than the texture limit of 32768 on a side.", and a picture past the
    // decoded-surface budget gets CheckDecodedSurface's error (SurfaceBudget.h).
    // A crop of (0, right, 0, bottom) inside the picture gives its top-left right x bottom part;
    // any other crop is ignored.
    void Load(RefPtr<BufferImage>& image, const ImageLoadOptions& options, std::int32_t& alphaMode) override;
    // Throws FileException "Failed writing the PC1 file header.", "Failed writing PC1 tokens.",
    // or "Image is too large for a PC1 file." when the tokens would pass the 32-bit length field.
    void Save(BufferImage& image) override;
};

} // namespace Corvanth
