/*
 * Hands a movie's frame image to the loader while a background task goes on filling it with
 * pictures; saving is refused.
 */
#include "VideoCodec.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/stream/Stream.h"
#include "FFmpegThread.h"
#include "platform/image/BufferImage.h"

namespace Corvanth
{

VideoCodec::VideoCodec(std::shared_ptr<const MonotonicClock> clock) : m_clock(std::move(clock)) {}

void VideoCodec::Load(RefPtr<BufferImage>& image, const ImageLoadOptions&, std::int32_t& alphaMode)
{
    alphaMode = kAlphaOpaque;
    FFmpegThread* movie = GC::New<FFmpegThread>(RefPtr<Stream>(&GetStream()), m_clock);
    RefPtr<BufferImage> frame = movie->Open();
    if (!frame)
        throw FileException("Unable to interpret video.");
    // Posted only once Open has succeeded, so the first decode finds an open decoder and a frame
    // image that is still held here.
    TaskQueue::GetBackgroundPool()->Post(movie);
    image = std::move(frame);
}

void VideoCodec::Save(BufferImage&)
{
    throw NotSupportedException("AVI encoding is not supported.");
}

bool VideoCodec::IsVideo() const
{
    return true;
}

} // namespace Corvanth
