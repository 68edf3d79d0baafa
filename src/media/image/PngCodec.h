#pragma once
// PNG files of 8-bit RGB or RGBA. "png" files hold straight colours, premultiplied on load and
// unpremultiplied on save; "pngp" files hold premultiplied colours, used and written as stored.

#include "ImageCodec.h"

namespace Corvanth
{

class PngCodec : public ImageCodec
{
public:
    static constexpr std::uint32_t kMaxSide = 16384;

    explicit PngCodec(bool premultiplied);

    // Throws BadImageFormatException "File is not a valid PNG image.", "Unable to read PNG file.",
    // "Unable to read PNG IHDR chunk.", "PNG file uses unsupported features." (an empty side, a
    // palette, grey or 16-bit channels) or, for a side above kMaxSide, "PNG '<file>' is too
    // large: <w> x <h> pixels, more than 16384 on a side.".
    void Load(RefPtr<BufferImage>& image, const ImageLoadOptions& options, std::int32_t& alphaMode) override;
    // Throws BadImageFormatException "Unable to write PNG file." or FileException "Failed writing
    // the PNG out to disk.".
    void Save(BufferImage& image) override;

    bool IsPremultiplied() const { return m_premultiplied; }

private:
    bool m_premultiplied;
};

} // namespace Corvanth
