#pragma once
// Plays one movie into a 32-bit frame image: decodes a picture on a background-pool thread, waits
// for the frame time on the main thread, and loops at the end, until nobody holds the image any
// more. The task sits in exactly one queue at a time, so one movie never decodes on two threads.

#include "core/RefCounted.h"
#include "core/Task.h"
#include "core/WeakRefCounted.h"

#include <cstdint>
#include <memory>
#include <string_view>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwsContext;

namespace Corvanth
{

class BufferImage;
class MonotonicClock;
class Stream;

class FFmpegThread final : public Task
{
public:
    // Holds the opening bytes for probing, then serves as the I/O buffer of the same size.
    static constexpr std::int32_t kIoBufferSize = 262144;
    // Fewer opening bytes than this are not worth probing.
    static constexpr std::int32_t kMinimumProbeBytes = 2048;
    // Seconds per frame when the movie gives no frame rate.
    static constexpr double kFallbackFrameDuration = 0.1;
    // Frame sides beyond this are refused before the frame image is allocated.
    static constexpr std::int32_t kMaxSide = 16384;

    // A null stream throws NullPointerException. The clock paces the frames; the system clock
    // when none is given.
    explicit FFmpegThread(const RefPtr<Stream>& stream,
                          std::shared_ptr<const MonotonicClock> clock = nullptr);

    // The frame image (holding the first frame's place), or null with one line on standard error
    // saying why; a failed open closes the stream.
    RefPtr<BufferImage> Open();
    // Decodes the next picture into the frame image; at the end of the movie seeks back to its
    // start once unless already rewound. False when there is nothing more to show or nobody holds
    // the frame image.
    bool DecodeFrame(bool rewound);
    // One step of the decode-and-wait cycle; posts itself to the next queue.
    void Run() override;
    // Frees the decoder, the input and the I/O buffer; closes the stream only when asked to.
    void Close(bool closeStream);

    double GetFrameDuration() const { return m_frameDuration; }

    // Seconds per frame from the stream's average frame rate, else its real frame rate, else the
    // fallback.
    static double ChooseFrameDuration(int averageNumerator, int averageDenominator, int realNumerator,
                                      int realDenominator);

    std::string_view GetTypeName() const override { return "FFmpegThread"; }
    std::size_t GetSize() const override { return sizeof(FFmpegThread); }
    std::size_t GetExternalSize() const override;

protected:
    ~FFmpegThread() override;

private:
    // The I/O callbacks, with the thread as their opaque pointer.
    static int ReadCallback(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t SeekCallback(void* opaque, std::int64_t offset, int whence);

    RefPtr<BufferImage> OpenLocked();
    void CloseLocked(bool closeStream);
    // Converts the decoded picture into the frame image; false when it could not.
    bool ConvertFrame(BufferImage& image);

    // Owned by FFmpeg once the I/O context is built over it.
    std::uint8_t* m_ioBuffer = nullptr;
    std::int32_t m_probeBytes = 0;
    AVFormatContext* m_format = nullptr;
    AVIOContext* m_io = nullptr;
    RefPtr<Stream> m_stream;
    RefPtr<WeakRefCounted::WeakRecord> m_frameImage;
    SwsContext* m_scaler = nullptr;
    // The picture layout the scaler was made for; a stream may change it mid-file.
    std::int32_t m_scalerWidth = 0;
    std::int32_t m_scalerHeight = 0;
    std::int32_t m_scalerFormat = -1;
    std::shared_ptr<const MonotonicClock> m_clock;
    std::uint32_t m_lastTime;
    std::uint32_t m_previousTime;
    AVCodecContext* m_codec = nullptr;
    AVFrame* m_picture = nullptr;
    AVPacket* m_packet = nullptr;
    std::int32_t m_videoStream = -1;
    // Set once the demuxer is exhausted and the decoder has been told to give up its last pictures.
    bool m_draining = false;
    bool m_waiting = false;
    // The main-thread drain during which the picture being decoded or last decoded was asked for.
    std::uint64_t m_decodeDrain = 0;
    double m_elapsed = 0.0;
    double m_frameDuration = kFallbackFrameDuration;
};

} // namespace Corvanth
