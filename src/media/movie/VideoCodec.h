#pragma once
// Movies ("avi") as images: a load gives an opaque 32-bit frame image that a background task keeps
// overwriting with the movie's frames at its frame rate, looping, until nobody holds the image.

#include "media/image/ImageCodec.h"

#include <memory>

namespace Corvanth
{

class MonotonicClock;

class VideoCodec : public ImageCodec
{
public:
    // The clock paces the frames; the system clock when none is given.
    explicit VideoCodec(std::shared_ptr<const MonotonicClock> clock = nullptr);

    // Starts the movie on the background pool; a stream FFmpeg cannot play throws FileException
    // "Unable to interpret video." after one line on standard error saying why.
    void Load(RefPtr<BufferImage>& image, const ImageLoadOptions& options, std::int32_t& alphaMode) override;
    // Throws NotSupportedException "AVI encoding is not supported.".
    void Save(BufferImage& image) override;
    bool IsVideo() const override;

private:
    std::shared_ptr<const MonotonicClock> m_clock;
};

} // namespace Corvanth
