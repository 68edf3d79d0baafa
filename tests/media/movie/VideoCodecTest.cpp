/*
 * Plays short clips made by the ffmpeg tool through VideoCodec and checks which picture the image
 * holds at each step of a fake clock. Play opens a clip and keeps what the open wrote to standard
 * error. A test then alternates WaitForMovie, which returns once a task is queued on the main
 * thread, with RunFrame, which moves the clock and drains that queue. The queues are shared
 * between tests, so a test that started a movie ends with Stop. The frame period test at the end
 * needs no movie and checks the calculation on plain numbers.
 */
#include "media/movie/VideoCodec.h"

#include "MovieTestSupport.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "media/movie/FFmpegThread.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageBuffer.h"
#include "support/ExpectThrowText.h"
#include "support/RunTask.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::DataFolder;
using Testing::ExpectThrowText;
using testing::HasSubstr;
using Testing::MakeClip;
using Testing::MakePatternClip;
using Testing::MovieLoop;
using Testing::ReadColors;
using Testing::Rgba;
using Testing::RunTask;

class VideoCodecTest : public testing::Test
{
protected:
    // Loads the clip with a codec on the loop's clock; the stderr lines of the open go to openLog.
    RefPtr<BufferImage> Play(const std::string& name, std::int32_t* alphaMode = nullptr)
    {
        RefPtr<BufferImage> image;
        std::int32_t mode = -1;
        testing::internal::CaptureStderr();
        try
        {
            // The test's reference to the codec ends with this statement. The image handed back is
            // what a test holds on to, and letting go of it is how Stop ends the movie.
            MakeRef<VideoCodec>(loop.clock)->LoadFile(data.PathOf(name), image, {}, mode);
        }
        catch (...)
        {
            // The capture must be closed on the throwing path too: googletest allows one stderr
            // capture at a time, and the tests that expect a throw read openLog afterwards.
            openLog = testing::internal::GetCapturedStderr();
            throw;
        }
        openLog = testing::internal::GetCapturedStderr();
        if (alphaMode)
            *alphaMode = mode;
        return image;
    }

    // Tests compare differences between two readings rather than absolute counts, and take each
    // reading after WaitForMovie, when the decoded picture is in place.
    static std::uint32_t Changes(const RefPtr<BufferImage>& image)
    {
        return image->GetBuffer()->GetChangeCount();
    }

    // Ends the movie of the image before the next test drains the shared queues.
    void Stop(RefPtr<BufferImage>& image)
    {
        // The reset has to come first. A movie starts again at its end, so while the image is held
        // it keeps coming back to the main queue and RunUntilStopped would not return. The
        // parameter is a reference so that the caller's own hold is the one dropped.
        image.Reset();
        loop.RunUntilStopped();
    }

    DataFolder data;
    // Play gives this loop's clock to every codec, so movie time stands still until a test
    // advances it.
    MovieLoop loop;
    std::string openLog;
};

TEST_F(VideoCodecTest, AviNamesPickTheVideoCodecWhichCannotSave)
{
    // The three spellings show that the extension is matched whatever its case.
    for (const char* name : {"intro.avi", "LOGIN.AVI", "x.Avi"})
    {
        const RefPtr<ImageCodec> codec = ImageCodec::ForExtension(name);
        EXPECT_NE(dynamic_cast<VideoCodec*>(codec.Get()), nullptr) << name;
        EXPECT_TRUE(codec->IsVideo()) << name;
    }
    const RefPtr<BufferImage> image = Testing::MakeImage("rgba32", 2, 2, {0, 0, 0, 0});
    ExpectThrowText<NotSupportedException>(
        [&] { ImageCodec::ForExtension("out.avi")->SaveFile(data.PathOf("out.avi"), image); },
        "AVI encoding is not supported.");
}

TEST_F(VideoCodecTest, FilesFFmpegCannotPlayFailWithTheReasonOnStandardError)
{
    // A proper AVI with a sound track alone, so the open gets as far as looking for a video
    // stream.
    MakeClip(data.dir, "sound.avi", {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le"});
    MakePatternClip(data.dir, "whole.avi", "64x48", 25, 1);
    const std::string whole = Testing::TempDir::ReadFile(data.dir / "whole.avi");
    // Makes sure that the 2047 bytes taken below are a real cut and not the whole clip.
    ASSERT_GT(whole.size(), 4096u);
    // The cut file still starts like a playable AVI, so its length is the reason it is refused.
    data.dir.WriteFile("short.avi", whole.substr(0, 2047));
    // Long enough to pass the length check, so here the contents are what fails.
    data.dir.WriteFile("text.avi", std::string(4096, '\x01'));
    data.dir.WriteFile("empty.avi", "");
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"short.avi", "File too short for FFmpeg.\n"},
        {"empty.avi", "File too short for FFmpeg.\n"},
        {"text.avi", "File format unrecognized by FFmpeg (in FFMPEG_BUFFER bytes).\n"},
        {"sound.avi", "No video stream.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The exception text is the same for all four files. What tells the cases apart is the
        // log, which Play stores before it rethrows.
        ExpectThrowText<FileException>([&] { Play(c.name); }, "Unable to interpret video.");
        EXPECT_THAT(openLog, HasSubstr(c.reason));
        EXPECT_THAT(openLog, testing::Not(HasSubstr("Started movie.")));
    }
}

TEST_F(VideoCodecTest, AMovieNeverOpensOtherFilesItNames)
{
    // A concatenation list that names a playable clip in the working folder, padded past the
    // probe minimum: FFmpeg would open it by itself, past the file system the movie came from.
    Testing::TempDir elsewhere;
    MakePatternClip(elsewhere, "secret.avi", "32x24", 25, 1);
    // The line of x characters begins with #, so the list format reads it as a comment and it adds
    // nothing but length.
    data.dir.WriteFile("list.avi",
                       "ffconcat version 1.0\n#" + std::string(3000, 'x') + "\nfile secret.avi\n");
    const std::filesystem::path working = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back on both the normal and
    // the throwing path; otherwise later tests would run in a temporary folder.
    std::filesystem::current_path(elsewhere.Path());
    try
    {
        ExpectThrowText<FileException>([&] { Play("list.avi"); }, "Unable to interpret video.");
    }
    catch (...)
    {
        std::filesystem::current_path(working);
        throw;
    }
    std::filesystem::current_path(working);
    // A different reason from the one for unrecognized contents: the list is refused at the open,
    // not for its format.
    EXPECT_THAT(openLog, HasSubstr("FFmpeg open failed.\n"));
    EXPECT_THAT(openLog, testing::Not(HasSubstr("Started movie.")));
}

TEST_F(VideoCodecTest, MoviesAdvanceTheirImageAtTheirFrameRate)
{
    const struct
    {
        int rate;
        double period;
    } cases[] = {{25, 0.04}, {10, 0.1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const std::string name = "clip" + std::to_string(c.rate) + ".avi";
        // Three seconds of clip leave room for the two seconds played below without reaching the
        // end and starting again.
        MakePatternClip(data.dir, name, "64x48", c.rate, 3);
        std::int32_t alphaMode = -1;
        RefPtr<BufferImage> image = Play(name, &alphaMode);
        ASSERT_TRUE(image);
        EXPECT_EQ(alphaMode, ImageCodec::kAlphaOpaque);
        EXPECT_EQ(image->GetWidth(), 64u);
        EXPECT_EQ(image->GetHeight(), 48u);
        EXPECT_THAT(openLog, HasSubstr("Started movie.\n"));

        // The first picture is decoded straight after the open.
        ASSERT_TRUE(MovieLoop::WaitForMovie());
        // The first picture is already in this count, so it serves as the base for the pictures
        // that follow.
        const std::uint32_t first = Changes(image);
        EXPECT_GE(first, 1u);
        // Two seconds of 10 ms frames.
        for (int frame = 0; frame < 200; ++frame)
            ASSERT_TRUE(loop.RunFrame(10));
        ASSERT_TRUE(MovieLoop::WaitForMovie());
        const int shown = static_cast<int>(Changes(image) - first);
        // 200 frames of 10 ms are 2000 ms, which is 50 pictures at 25 a second and 20 at 10 a
        // second. One either way is allowed for where the period boundary falls.
        EXPECT_NEAR(shown, 2 * c.rate, 1);

        // A late frame is shown at once and the rest of the time carries over.
        const std::uint32_t before = Changes(image);
        // Two and a half periods in one frame: 100 ms for the 40 ms period, 250 ms for the 100 ms
        // one. Two pictures are due, yet the count may rise by one only.
        ASSERT_TRUE(loop.RunFrame(static_cast<std::uint32_t>(c.period * 1000 * 2.5)));
        ASSERT_TRUE(MovieLoop::WaitForMovie());
        EXPECT_EQ(Changes(image), before + 1);
        Stop(image);
    }
}

TEST_F(VideoCodecTest, TheMovieStopsOnceNobodyHoldsItsImage)
{
    MakePatternClip(data.dir, "clip.avi", "32x24", 25, 1);
    RefPtr<BufferImage> image = Play("clip.avi");
    ASSERT_TRUE(image);
    ASSERT_TRUE(MovieLoop::WaitForMovie());
    // Play has already closed its own capture and the movie is waiting on the main queue, so this
    // one holds just what stopping writes.
    testing::internal::CaptureStderr();
    Stop(image);
    const std::string log = testing::internal::GetCapturedStderr();
    // Compared whole, so the message must come exactly once and with nothing beside it.
    EXPECT_EQ(log, "Stopped movie.\n");
    EXPECT_TRUE(TaskQueue::GetMainThreadQueue()->IsEmpty());
    EXPECT_TRUE(TaskQueue::GetNextFrameQueue()->IsEmpty());
}

// Three frames of solid colours with a differently coloured bottom half, stored uncompressed so
// that every colour comes back exactly (AVI keeps such frames bottom row first).
constexpr std::uint32_t kTop[] = {Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255), Rgba(0, 0, 255, 255)};
// Paired with kTop by frame: red over yellow, green over cyan, blue over magenta. The six colours
// differ, so the first and last pixels tell both which frame is shown and whether it is upside
// down.
constexpr std::uint32_t kBottom[] = {Rgba(255, 255, 0, 255), Rgba(0, 255, 255, 255), Rgba(255, 0, 255, 255)};

// Writes the three frames as a 25-frame-a-second clip of 8 x 8 pictures.
void MakeColourClip(const DataFolder& data, const std::string& name)
{
    constexpr std::uint32_t kSide = 8;
    std::string raw;
    for (int frame = 0; frame < 3; ++frame)
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x)
            {
                const std::uint32_t color = y < kSide / 2 ? kTop[frame] : kBottom[frame];
                // Red is in the lowest byte, so the bytes go out in rgb24 order and alpha is
                // dropped. Cyan, for example, becomes 0, 255, 255.
                raw += Testing::Bytes({int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF)});
            }
    const std::string rawPath = data.dir.WriteFile("frames.rgb", raw).string();
    // Raw pixels carry no header, so the layout, size and rate must be given before the input.
    // Each frame is 8 x 8 x 3 = 192 bytes, and the three make 576.
    MakeClip(data.dir, name,
             {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "8x8", "-r", "25", "-i", rawPath, "-c:v",
              "rawvideo", "-pix_fmt", "bgr24"});
}

TEST_F(VideoCodecTest, AtTheEndTheMovieStartsAgainFromItsFirstFrame)
{
    MakeColourClip(data, "loop.avi");
    RefPtr<BufferImage> image = Play("loop.avi");
    ASSERT_TRUE(image);
    // Seven steps show frames 0, 1, 2, 0, 1, 2, 0, so the movie passes its end twice.
    for (int shown = 0; shown < 7; ++shown)
    {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(MovieLoop::WaitForMovie());
        const std::vector<std::uint32_t> colors = ReadColors(*image);
        EXPECT_EQ(colors.front(), kTop[shown % 3]);
        EXPECT_EQ(colors.back(), kBottom[shown % 3]);
        // 40 ms is exactly one period at 25 frames a second, so each step asks for the next
        // picture.
        ASSERT_TRUE(loop.RunFrame(40));
    }
    Stop(image);
}

TEST_F(VideoCodecTest, APictureBackWithinTheDrainThatAskedForItStaysUntilTheNextFrame)
{
    MakeColourClip(data, "late.avi");
    RefPtr<BufferImage> image = Play("late.avi");
    ASSERT_TRUE(image);
    ASSERT_TRUE(MovieLoop::WaitForMovie());
    EXPECT_EQ(ReadColors(*image).front(), kTop[0]);

    // A task behind the movie holds the drain up for a frame's time, until the second picture is
    // back: the movie then finds a whole frame gone within the same drain.
    TaskQueue* mainQueue = TaskQueue::GetMainThreadQueue();
    // The wait above left the movie's own task in the queue, so this one runs after it in the same
    // drain. It captures locals by reference, which holds because RunFrame drains the queue before
    // the test goes on.
    mainQueue->Post(GC::New<RunTask>(
        [&]
        {
            EXPECT_TRUE(Testing::PollUntil([&] { return !mainQueue->IsEmpty(); }, [] {}));
            loop.clock->Advance(40);
        }));
    ASSERT_TRUE(loop.RunFrame(40));
    ASSERT_TRUE(MovieLoop::WaitForMovie());
    // 80 ms have passed by now, two periods, but the second picture must still be the one showing.
    EXPECT_EQ(ReadColors(*image).front(), kTop[1]);

    // The frame after it asks for the third picture at once: the time carried over.
    ASSERT_TRUE(loop.RunFrame(0));
    ASSERT_TRUE(MovieLoop::WaitForMovie());
    EXPECT_EQ(ReadColors(*image).front(), kTop[2]);
    Stop(image);
}

TEST_F(VideoCodecTest, PicturesThatChangeSizeMidStreamFillTheWholeImage)
{
    // The file says 64 x 48; its second half holds 16 x 12 pictures.
    MakeClip(
        data.dir, "big.avi",
        {"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=25", "-t", "0.2", "-c:v", "mjpeg", "-q:v", "2"});
    // 0.2 seconds at 25 frames a second is five pictures, the same as in the red clip, hence the
    // ten steps and the five of each colour below.
    MakeClip(
        data.dir, "small.avi",
        {"-f", "lavfi", "-i", "color=c=blue:size=16x12:rate=25", "-t", "0.2", "-c:v", "mjpeg", "-q:v", "2"});
    data.dir.WriteFile("parts.txt", "file 'big.avi'\nfile 'small.avi'\n");
    // Copying the stream keeps each packet as it was encoded. Encoding again would bring the
    // pictures to one size and the change would be lost.
    MakeClip(data.dir, "mixed.avi",
             {"-f", "concat", "-safe", "0", "-i", (data.dir / "parts.txt").string(), "-c", "copy"});
    RefPtr<BufferImage> image = Play("mixed.avi");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetWidth(), 64u);
    ASSERT_EQ(image->GetHeight(), 48u);

    // MJPEG is lossy, so the colours come back close to pure red and blue rather than exact, and
    // are matched by range.
    const auto isRed = [](std::uint32_t c)
    { return (c & 0xFF) > 200 && (c >> 8 & 0xFF) < 60 && (c >> 16 & 0xFF) < 60; };
    const auto isBlue = [](std::uint32_t c)
    { return (c & 0xFF) < 60 && (c >> 8 & 0xFF) < 60 && (c >> 16 & 0xFF) > 200; };
    int redFrames = 0;
    int blueFrames = 0;
    for (int shown = 0; shown < 10; ++shown)
    {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(MovieLoop::WaitForMovie());
        const std::vector<std::uint32_t> colors = ReadColors(*image);
        // Every pixel, the far corner included, comes from the picture shown.
        const bool red = std::all_of(colors.begin(), colors.end(), isRed);
        // A small blue picture drawn over part of an older red one would satisfy neither test, and
        // so would count for neither colour.
        const bool blue = std::all_of(colors.begin(), colors.end(), isBlue);
        EXPECT_TRUE(red || blue) << std::hex << "corner " << colors.back() << " first " << colors.front();
        redFrames += red;
        blueFrames += blue;
        ASSERT_TRUE(loop.RunFrame(40));
    }
    EXPECT_EQ(redFrames, 5);
    EXPECT_EQ(blueFrames, 5);
    Stop(image);
}

TEST(FFmpegThreadTest, TheFramePeriodComesFromTheAverageOrElseTheRealFrameRate)
{
    // The average rate wins when it is usable: 30000/1001 gives 1001/30000 seconds although 25/1
    // is offered too. A zero numerator, as in 0/1, passes the choice to the real rate. A negative
    // rate or a zero denominator with no real rate to turn to ends in the fallback, so no case
    // divides by zero or yields a negative period.
    const struct
    {
        int averageNumerator, averageDenominator, realNumerator, realDenominator;
        double period;
    } cases[] = {
        {25, 1, 0, 0, 0.04},
        {30000, 1001, 25, 1, 1001.0 / 30000},
        {0, 0, 10, 1, 0.1},
        {0, 1, 25, 1, 0.04},
        {-25, 1, 0, 0, FFmpegThread::kFallbackFrameDuration},
        {25, 0, 0, 0, FFmpegThread::kFallbackFrameDuration},
        {0, 0, 0, 0, FFmpegThread::kFallbackFrameDuration},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(FFmpegThread::ChooseFrameDuration(c.averageNumerator, c.averageDenominator,
                                                           c.realNumerator, c.realDenominator),
                         c.period)
            << c.averageNumerator << "/" << c.averageDenominator << " " << c.realNumerator << "/"
            << c.realDenominator;
}

} // namespace
} // namespace Corvanth
