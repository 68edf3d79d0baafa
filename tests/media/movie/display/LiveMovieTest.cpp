#include "media/movie/MovieTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/GC.h"
#include "media/image/ImageLoader.h"
#include "platform/gl/GLBlitManager.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/Image.h"
#include "platform/math/RectI.h"
#include "platform/gl/RenderOperation.h"
#include "support/gl/GLTestWindow.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::DataFolder;
using Testing::GLTestWindow;
using Testing::GLWindowTest;
using Testing::MakeClip;
using Testing::MovieLoop;
using Testing::ReadColors;
using Testing::Rgba;

// Four frames of solid colours, uncompressed so that the colours come back exactly; each frame's
// four left columns are white, so a frame drawn the wrong way round shows.
constexpr std::uint32_t kSide = 16;
constexpr std::uint32_t kWhite = Rgba(255, 255, 255, 255);
constexpr std::uint32_t kFrames[] = {Rgba(200, 0, 0, 255), Rgba(0, 160, 0, 255), Rgba(0, 0, 220, 255),
                                     Rgba(250, 200, 0, 255)};

std::uint32_t FramePixel(int frame, std::uint32_t x)
{
    return x < 4 ? kWhite : kFrames[frame];
}

class LiveMovieTest : public GLWindowTest
{
protected:
    void SetUp() override
    {
        GLWindowTest::SetUp();
        const RefPtr<PixelFormat> format = PixelFormat::FromName("gl-rgba8");
        manager = GLBlitManager::Create(MakeRef<GLWindowBuffer>(200u, 200u, format), format);
        window->PushPixelProjection();
        std::string raw;
        for (int frame = 0; frame < 4; ++frame)
            for (std::uint32_t y = 0; y < kSide; ++y)
                for (std::uint32_t x = 0; x < kSide; ++x)
                {
                    const std::uint32_t color = FramePixel(frame, x);
                    raw.push_back(static_cast<char>(color & 0xFF));
                    raw.push_back(static_cast<char>(color >> 8 & 0xFF));
                    raw.push_back(static_cast<char>(color >> 16 & 0xFF));
                }
        MakeClip(data.dir, "Login Wallpaper.avi",
                 {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "16x16", "-r", "25", "-i",
                  data.dir.WriteFile("frames.rgb", raw).string(), "-c:v", "rawvideo", "-pix_fmt", "bgr24"});
    }

    GLBlitManager* manager = nullptr;
    DataFolder data;
};

// The colour in the middle of the image's texture.
std::uint32_t Shown(Image* image)
{
    return ReadColors(*image->GetBufferImage())[kSide / 2 * kSide + kSide / 2];
}

// The loader's movies keep the system clock: runs 10 ms frames until the image shows another
// picture. False when none comes in time.
bool RunUntilNextPicture(Image* image)
{
    const std::uint32_t before = Shown(image);
    const auto deadline = std::chrono::steady_clock::now() + Testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (!MovieLoop::WaitForMovie())
            return false;
        if (Shown(image) != before)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        TaskQueue::GetMainThreadQueue()->RunPending(TaskQueue::GetNextFrameQueue());
    }
    return false;
}

TEST_F(LiveMovieTest, TheLiveImageTextureFollowsTheMovieFrames)
{
    testing::internal::CaptureStderr();
    Image* image =
        GC::New<ImageLoader>(data.fileSystem)->LoadNamedImage(ImageLoadOptions{}, "Login Wallpaper.avi");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Started movie.\n");
    ASSERT_NE(dynamic_cast<LiveImage*>(image), nullptr);
    EXPECT_EQ(image->GetAlphaMode(), AlphaMode::Opaque);
    EXPECT_EQ(image->GetWidth(), 16);
    EXPECT_EQ(image->GetHeight(), 16);

    ASSERT_TRUE(MovieLoop::WaitForMovie());
    for (int shown = 0; shown < 6; ++shown)
    {
        SCOPED_TRACE(shown);
        if (shown > 0)
        {
            ASSERT_TRUE(RunUntilNextPicture(image));
        }
        // Asking for the pixels brings the texture up to date with the picture last decoded:
        // every picture in order, the first again after the last.
        const std::vector<std::uint32_t> texture = ReadColors(*image->GetBufferImage());
        ASSERT_EQ(texture.size(), kSide * kSide);
        for (std::uint32_t x : {0u, 3u, 4u, kSide - 1})
            for (std::uint32_t y : {0u, kSide - 1})
                EXPECT_EQ(texture[y * kSide + x], FramePixel(shown % 4, x)) << x << "," << y;

        // Drawn four times enlarged on grey, as the login screen shows its wallpaper.
        window->Context().Clear(0x404040FFu);
        manager->GetDefaultOperation()->DrawRect(image, RectI{20, 84, 20, 84}, RectI{0, 16, 0, 16});
        GLTestWindow::Finish();
        EXPECT_EQ(window->ReadPixelFromTop(26, 50), kWhite);
        EXPECT_EQ(window->ReadPixelFromTop(60, 30), kFrames[shown % 4]);
        EXPECT_EQ(window->ReadPixelFromTop(100, 100), Rgba(64, 64, 64, 255));
        if (shown == 2)
            window->DumpFrame();
    }
    // Only the collector ends the movie now: the loop waits for the movie to notice.
    Testing::CollectWithRoots();
    MovieLoop().RunUntilStopped();
}

} // namespace
} // namespace Corvanth
