#include "FFmpegThread.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/TaskQueue.h"
#include "core/system/MonotonicClock.h"
#include "data/stream/Stream.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/ImageLock.h"
#include "platform/image/MemoryImageBuffer.h"
#include "platform/image/PixelFormat.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <mutex>
#include <new>

namespace Corvanth
{

namespace
{

// FFmpeg's open and close work of every movie, one at a time.
std::mutex g_ffmpegLock;

// Probing reads up to this many zero bytes past the data it is given.
constexpr std::size_t kIoBufferPadding =
    std::max<std::size_t>(AVPROBE_PADDING_SIZE, AV_INPUT_BUFFER_PADDING_SIZE);

// A movie is read only through its stream: a demuxer that would open another file or URL named
// inside it (a playlist, a concatenation list) is refused, so no movie reaches past the file
// system it came from. Demuxers open such names through this callback or, in an input of their
// own, through a protocol, which the empty protocol list refuses.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

bool IsUsableRate(AVRational rate)
{
    return rate.num > 0 && rate.den > 0;
}

} // namespace

FFmpegThread::FFmpegThread(const RefPtr<Stream>& stream, std::shared_ptr<const MonotonicClock> clock)
    : m_stream(stream), m_clock(std::move(clock))
{
    if (!m_stream)
        ThrowNullPointerException("##variable");
    if (!m_clock)
        m_clock =
            std::shared_ptr<const MonotonicClock>(&MonotonicClock::System(), [](const MonotonicClock*) {});
    m_lastTime = m_previousTime = m_clock->NowMilliseconds();
    // The first picture is asked for by the load, which may itself run in a drain.
    m_decodeDrain = TaskQueue::GetMainThreadQueue()->GetDrainCount();
    // The I/O context may replace its buffer, so it comes from FFmpeg's allocator.
    m_ioBuffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize + kIoBufferPadding));
    if (!m_ioBuffer)
        throw std::bad_alloc();
    // FFmpeg 5 registers its formats and codecs itself: there is no global set-up left to run once.
}

FFmpegThread::~FFmpegThread()
{
    Close(false);
    m_stream.Reset();
    m_frameImage.Reset();
}

std::size_t FFmpegThread::GetExternalSize() const
{
    return m_ioBuffer || m_io ? static_cast<std::size_t>(kIoBufferSize) : 0;
}

double FFmpegThread::ChooseFrameDuration(int averageNumerator, int averageDenominator, int realNumerator,
                                         int realDenominator)
{
    // A rate of frames per second, so its reciprocal is the period.
    if (IsUsableRate(AVRational{averageNumerator, averageDenominator}))
        return static_cast<double>(averageDenominator) / averageNumerator;
    if (IsUsableRate(AVRational{realNumerator, realDenominator}))
        return static_cast<double>(realDenominator) / realNumerator;
    return kFallbackFrameDuration;
}

int FFmpegThread::ReadCallback(void* opaque, std::uint8_t* buffer, int size)
{
    // Exceptions must not cross FFmpeg's C frames: every failure becomes an error code.
    auto* self = static_cast<FFmpegThread*>(opaque);
    try
    {
        if (size <= 0 || !self->m_stream)
            return AVERROR(EINVAL);
        const std::uint32_t read = self->m_stream->Read(buffer, static_cast<std::uint32_t>(size));
        if (self->m_stream->HasError())
            return AVERROR(EIO);
        // This FFmpeg wants the end of the input said as such, never as zero bytes.
        return read == 0 ? AVERROR_EOF : static_cast<int>(read);
    }
    catch (...)
    {
        return AVERROR(EIO);
    }
}

std::int64_t FFmpegThread::SeekCallback(void* opaque, std::int64_t offset, int whence)
{
    auto* self = static_cast<FFmpegThread*>(opaque);
    try
    {
        if (!self->m_stream)
            return AVERROR(EINVAL);
        // A forced seek is still a seek; the flag only tells a network protocol not to skip it.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return self->m_stream->GetLength();
        SeekOrigin origin;
        switch (whence)
        {
        case SEEK_SET:
            origin = SeekOrigin::Begin;
            break;
        case SEEK_CUR:
            origin = SeekOrigin::Current;
            break;
        case SEEK_END:
            origin = SeekOrigin::End;
            break;
        default:
            // Thrown as "whence" by the original callback; an exception cannot pass through FFmpeg.
            return AVERROR(EINVAL);
        }
        const std::int64_t position = self->m_stream->Seek(offset, origin);
        return self->m_stream->HasError() ? AVERROR(EIO) : position;
    }
    catch (...)
    {
        return AVERROR(EIO);
    }
}

RefPtr<BufferImage> FFmpegThread::Open()
{
    std::uint32_t total = 0;
    while (total < static_cast<std::uint32_t>(kIoBufferSize))
    {
        const std::uint32_t read = m_stream->Read(m_ioBuffer + total, kIoBufferSize - total);
        if (read == 0 || m_stream->HasError())
            break;
        total += read;
    }
    m_probeBytes = static_cast<std::int32_t>(total);
    if (m_probeBytes < kMinimumProbeBytes)
    {
        Console::WriteLine("File too short for FFmpeg.");
        Close(true);
        return nullptr;
    }
    std::lock_guard guard(g_ffmpegLock);
    return OpenLocked();
}

RefPtr<BufferImage> FFmpegThread::OpenLocked()
{
    std::fill_n(m_ioBuffer + m_probeBytes, kIoBufferPadding, std::uint8_t(0));
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = m_ioBuffer;
    probe.buf_size = m_probeBytes;
    const AVInputFormat* inputFormat = av_probe_input_format(&probe, 1);
    if (!inputFormat)
    {
        Console::WriteLine("File format unrecognized by FFmpeg (in FFMPEG_BUFFER bytes).");
        CloseLocked(true);
        return nullptr;
    }

    Stream::Rewind(*m_stream);
    m_io = avio_alloc_context(m_ioBuffer, kIoBufferSize, 0, this, &FFmpegThread::ReadCallback, nullptr,
                              &FFmpegThread::SeekCallback);
    if (!m_io)
        throw std::bad_alloc();
    m_ioBuffer = nullptr;
    m_format = avformat_alloc_context();
    if (!m_format)
        throw std::bad_alloc();
    m_format->pb = m_io;
    // Also before the open succeeds: closing never frees the I/O context, which Close frees.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_format->io_open = &RefuseNestedOpen;
    m_format->protocol_whitelist = av_strdup("none");
    if (!m_format->protocol_whitelist)
        throw std::bad_alloc();
    // On failure FFmpeg frees the format context itself (not the caller's I/O context).
    if (avformat_open_input(&m_format, "", inputFormat, nullptr) < 0)
    {
        Console::WriteLine("FFmpeg open failed.");
        CloseLocked(true);
        return nullptr;
    }

    for (unsigned index = 0; index < m_format->nb_streams; ++index)
    {
        AVStream* stream = m_format->streams[index];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        m_videoStream = static_cast<std::int32_t>(index);
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder)
        {
            Console::WriteLine("Could not find FFmpeg video codec.");
            break;
        }
        m_codec = avcodec_alloc_context3(decoder);
        if (!m_codec)
            throw std::bad_alloc();
        if (avcodec_parameters_to_context(m_codec, stream->codecpar) < 0 ||
            avcodec_open2(m_codec, decoder, nullptr) < 0)
        {
            Console::WriteLine("Could not open FFmpeg video codec context.");
            break;
        }
        m_picture = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_picture || !m_packet)
            throw std::bad_alloc();

        const int width = m_codec->width;
        const int height = m_codec->height;
        // Sides come from the file: checked before the frame image is allocated.
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
            av_image_check_size(static_cast<unsigned>(width), static_cast<unsigned>(height), 0, nullptr) < 0)
        {
            Console::WriteLine("Could not create swscale context.");
            CloseLocked(true);
            return nullptr;
        }
        // Some decoders (MJPEG) learn their pixel layout from the first picture; the scaler for
        // those is made then.
        if (m_codec->pix_fmt != AV_PIX_FMT_NONE)
        {
            m_scaler = sws_getContext(width, height, m_codec->pix_fmt, width, height, AV_PIX_FMT_RGBA,
                                      SWS_POINT, nullptr, nullptr, nullptr);
            if (!m_scaler)
            {
                Console::WriteLine("Could not create swscale context.");
                CloseLocked(true);
                return nullptr;
            }
            m_scalerWidth = width;
            m_scalerHeight = height;
            m_scalerFormat = m_codec->pix_fmt;
        }
        RefPtr<BufferImage> image =
            BufferImage::Create(MemoryImageBuffer::Create(static_cast<std::uint32_t>(width),
                                                          static_cast<std::uint32_t>(height), 32),
                                PixelFormat::FromName("rgba32"));
        m_frameImage = image->GetWeakRecord();

        m_frameDuration = ChooseFrameDuration(stream->avg_frame_rate.num, stream->avg_frame_rate.den,
                                              stream->r_frame_rate.num, stream->r_frame_rate.den);
        m_lastTime = m_previousTime = m_clock->NowMilliseconds();
        Console::WriteLine("Started movie.");
        return image;
    }
    if (m_videoStream < 0)
        Console::WriteLine("No video stream.");
    CloseLocked(true);
    return nullptr;
}

bool FFmpegThread::ConvertFrame(BufferImage& image)
{
    const int width = m_picture->width;
    const int height = m_picture->height;
    const int format = m_picture->format;
    if (width <= 0 || height <= 0 || format < 0)
        return false;
    // A stream may change its picture size or layout mid-file: the scaler always reads the
    // picture as it is now and fits it to the frame image, which cannot change its size.
    if (!m_scaler || width != m_scalerWidth || height != m_scalerHeight || format != m_scalerFormat)
    {
        sws_freeContext(m_scaler);
        m_scalerWidth = m_scalerHeight = 0;
        m_scalerFormat = -1;
        m_scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(format),
                                  static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()),
                                  AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
        m_scalerWidth = width;
        m_scalerHeight = height;
        m_scalerFormat = format;
    }
    ImageLock lock(image, "FFmpegThread DecodeFrame", LockMode::WriteOnly | LockMode::Dynamic);
    std::uint8_t* const target[4] = {image.GetPixels(), nullptr, nullptr, nullptr};
    const int targetPitch[4] = {static_cast<int>(image.GetPitch()), 0, 0, 0};
    const int rows =
        sws_scale(m_scaler, m_picture->data, m_picture->linesize, 0, height, target, targetPitch);
    lock.Release();
    return rows == static_cast<int>(image.GetHeight());
}

bool FFmpegThread::DecodeFrame(bool rewound)
{
    if (!m_format || !m_codec || !m_picture || !m_packet)
        return false;
    for (;;)
    {
        // A packet may hold several pictures and a decoder may hold pictures back: take what is
        // ready before feeding it more.
        const int received = avcodec_receive_frame(m_codec, m_picture);
        if (received == 0)
        {
            RefPtr<BufferImage> image = m_frameImage ? m_frameImage->Lock<BufferImage>() : nullptr;
            if (!image)
            {
                av_frame_unref(m_picture);
                return false;
            }
            const bool converted = ConvertFrame(*image);
            av_frame_unref(m_picture);
            if (converted)
                return true;
            continue;
        }
        if (received == AVERROR_EOF || m_draining)
            break;
        if (av_read_frame(m_format, m_packet) < 0)
        {
            // The end of the input: let the decoder give up the pictures it still holds.
            m_draining = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (m_packet->stream_index == m_videoStream)
            avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
    }
    if (rewound)
        return false;
    if (av_seek_frame(m_format, m_videoStream, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m_codec);
    m_draining = false;
    return DecodeFrame(true);
}

void FFmpegThread::Run()
{
    if (!m_waiting)
    {
        // On a background-pool thread.
        bool shown = false;
        try
        {
            shown = DecodeFrame(false);
        }
        catch (const std::exception& error)
        {
            // The pool must not see it: the movie just ends.
            Console::WriteLine(error.what());
        }
        if (!shown)
        {
            Console::WriteLine("Stopped movie.");
            return;
        }
        m_waiting = true;
        TaskQueue::GetMainThreadQueue()->Post(this);
        return;
    }
    // On the main thread, once a frame.
    m_previousTime = m_lastTime;
    m_lastTime = m_clock->NowMilliseconds();
    m_elapsed += ElapsedMilliseconds(m_previousTime, m_lastTime) / 1000.0;
    // A picture that came back within the drain that asked for it has not been drawn yet: asking
    // for the next one now would overwrite it unseen (a late drain makes that likely), so it waits
    // for the next frame and the time carries over.
    const std::uint64_t drain = TaskQueue::GetMainThreadQueue()->GetDrainCount();
    if (m_elapsed >= m_frameDuration && drain != m_decodeDrain)
    {
        m_elapsed = std::fmod(m_elapsed, m_frameDuration);
        m_waiting = false;
        m_decodeDrain = drain;
        TaskQueue::GetBackgroundPool()->Post(this);
        return;
    }
    TaskQueue::GetNextFrameQueue()->Post(this);
}

void FFmpegThread::Close(bool closeStream)
{
    std::lock_guard guard(g_ffmpegLock);
    CloseLocked(closeStream);
}

void FFmpegThread::CloseLocked(bool closeStream)
{
    if (m_scaler)
    {
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
    }
    if (m_picture)
        av_frame_free(&m_picture);
    if (m_packet)
        av_packet_free(&m_packet);
    if (m_codec)
        avcodec_free_context(&m_codec);
    if (m_format)
        avformat_close_input(&m_format);
    if (m_io)
    {
        // The input never frees an I/O context it was handed, nor the buffer that it may have
        // replaced.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_ioBuffer)
    {
        av_free(m_ioBuffer);
        m_ioBuffer = nullptr;
    }
    if (closeStream && m_stream)
    {
        m_stream->Close();
        m_stream.Reset();
    }
}

} // namespace Corvanth
