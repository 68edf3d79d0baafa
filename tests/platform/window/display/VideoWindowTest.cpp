/*
 * Opens real SDL windows with an OpenGL context and checks them through SDL queries, GL state and
 * pixels read back. The tests follow one singleton window through its life: it can be opened,
 * refused, closed and opened again as the same object, the last driver shutdown closes it, and a
 * collection without roots finally ends it. Others cover the frame delay, the pulse, and how clip
 * and scissor rectangles become GL boxes. Open and ReadFrame come from the fixture, as do the
 * clocks that stand in for real time.
 */
#include "platform/window/VideoWindow.h"

#include "core/Exceptions.h"
#include "platform/gl/BlitManager.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/PixelFormat.h"
#include "platform/support/VideoWindowTestSupport.h"

#include <SDL.h>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::VideoWindowTest;

// As the surface reads them back ("rgba32").
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
// Alpha is the top byte here but the lowest byte of the colour passed to Clear, so
// Clear(0xFF0000FFu) reads back as this value.
constexpr std::uint32_t kOpaqueBlue = 0xFFFF0000u;

// Returns the text of the expected exception, or a marker when the action completes. An exception
// of another type is not caught here and fails the calling test.
template <typename Exception>
std::string MessageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Exception& error)
    {
        return error.what();
    }
    return "(nothing thrown)";
}

TEST_F(VideoWindowTest, InitializeOpensTheWindowWithItsContextBufferAndBlitManager)
{
    VideoWindow* window = Open(200, 150);
    ASSERT_TRUE(window->IsInitialized());
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdlWindow, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "Corvanth Studios");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    EXPECT_EQ(window->GetWindowSize(), (WindowSize{200, 150}));
    // The order is left, right, top, bottom, with y counted downwards from the top of the window.
    const RectI whole{0, 200, 0, 150};
    EXPECT_EQ(window->GetBoundsRectangle(), whole);
    EXPECT_EQ(window->GetClipRectangle(), whole);
    EXPECT_EQ(window->GetRequestedClipRectangle(), whole);
    EXPECT_EQ(window->GetFrameDelay(), 0.0f);

    RefPtr<GLWindowBuffer> target = window->GetRenderTarget();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetWidth(), 200u);
    EXPECT_EQ(target->GetHeight(), 150u);
    ASSERT_TRUE(window->GetPixelFormat());
    EXPECT_TRUE(window->GetPixelFormat()->Equals(*PixelFormat::FromName("gl-rgba8")));
    // The window, its surface and the blit manager must share one buffer object, so the pointers
    // are compared and not just the sizes.
    EXPECT_EQ(window->GetSurface()->GetBuffer().Get(), target.Get());
    EXPECT_EQ(BlitManager::Instance().GetWindowBuffer().Get(), target.Get());
    EXPECT_NE(BlitManager::Instance().GetDefaultOperation(), nullptr);

    GLContext& context = GLContext::Require();
    EXPECT_EQ(context.GetViewport(), (GLViewport{0, 0, 200, 150}));
    EXPECT_FALSE(context.GetUsingSrgb());
    // Starting from true proves that GetDepthState writes all three flags.
    bool depthTest = true, depthWrite = true, alphaTest = true;
    context.GetDepthState(depthTest, depthWrite, alphaTest);
    EXPECT_FALSE(depthTest || depthWrite || alphaTest);
    EXPECT_EQ(GetIntegers(GL_BLEND, 1)[0], GL_TRUE);
    // This pair of factors blends colours that are already multiplied by their alpha.
    EXPECT_EQ(GetIntegers(GL_BLEND_SRC, 1)[0], GL_ONE);
    EXPECT_EQ(GetIntegers(GL_BLEND_DST, 1)[0], GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GetIntegers(GL_DEPTH_FUNC, 1)[0], GL_LEQUAL);
    EXPECT_EQ(GetIntegers(GL_ALPHA_TEST_FUNC, 1)[0], GL_NOTEQUAL);
    EXPECT_EQ(GetIntegers(GL_UNPACK_ALIGNMENT, 1)[0], 4);

    // What is cleared is what the surface reads back.
    context.Clear(0x4080C0FFu);
    const std::vector<std::uint32_t> frame = ReadFrame(*window);
    ASSERT_EQ(frame.size(), 200u * 150u);
    // The first and last pixels together show that the clear reached both ends of the frame.
    EXPECT_EQ(frame.front(), 0xFF4080C0u);
    EXPECT_EQ(frame.back(), 0xFF4080C0u);
}

TEST_F(VideoWindowTest, ClientFormIsTitledVelmorAndReturnsTheSingleton)
{
    testing::internal::CaptureStderr();
    // Whatever opening writes to stderr is captured and then discarded, to keep it out of the test
    // output.
    VideoWindow* window = VideoWindow::Initialize(nullptr, WindowMode::Windowed, 120, 80, 32, false, true);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(window, VideoWindow::Instance());
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GL_GetCurrentWindow()), "Velmor");
    // The driver has no sRGB frame buffer here or it has one: either way the wish is honoured or
    // silently dropped, never an error.
    EXPECT_EQ(GLContext::Require().GetUsingSrgb(), GLContext::Require().SupportsSrgb());
}

TEST_F(VideoWindowTest, SecondInitializeIsRefusedUntilTheWindowIsClosed)
{
    VideoWindow* window = Open(100, 100);
    EXPECT_EQ(MessageOf<InvalidOperationException>([&] { window->Initialize(100, 100, 32); }),
              "Video window already created.");
    // The refused call must leave the open window as it was.
    EXPECT_TRUE(window->IsInitialized());

    // Closing drops the render target, the surface and the current GL window, but the singleton
    // object lives on, which is why the next Open yields the same pointer.
    window->Close();
    EXPECT_FALSE(window->IsInitialized());
    EXPECT_FALSE(window->GetRenderTarget());
    EXPECT_FALSE(window->GetSurface());
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
    EXPECT_TRUE(VideoWindow::Exists());

    Open(64, 48);
    EXPECT_EQ(VideoWindow::Instance(), window);
    EXPECT_EQ(window->GetWindowSize(), (WindowSize{64, 48}));
    // Drawing and reading back proves that the reopened window has a working context, not just the
    // right size.
    GLContext::Require().Clear(0x00FF00FFu);
    EXPECT_EQ(ReadFrame(*window)[0], 0xFF00FF00u);
}

TEST_F(VideoWindowTest, UnsupportedColourDepthsLeaveNoWindowAndCanBeRetried)
{
    VideoWindow* window = VideoWindow::Instance();
    for (int depth : {24, 8, 0})
    {
        EXPECT_EQ(MessageOf<NotSupportedException>([&] { Open(100, 100, depth); }),
                  "Only 16 and 32 bit modes are supported presently.")
            << depth;
        EXPECT_FALSE(window->IsInitialized());
    }

    // A 16-bit wish on a 24-bit X screen gets a frame buffer of neither accepted layout.
    const std::string message = MessageOf<RuntimeException>([&] { Open(100, 100, 16); });
    // Both outcomes are accepted, since the result depends on the screen. Either way the window
    // has to end up closed, because the Open further down would be refused on a window that is
    // still open. The rfind from position 0 tests for a prefix.
    if (message != "(nothing thrown)")
    {
        EXPECT_EQ(message.rfind("Unsupported video mode: ", 0), 0u) << message;
        EXPECT_FALSE(window->IsInitialized());
        EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr) << "the refused window is still open";
    }
    else
        window->Close();

    Open(100, 100);
    EXPECT_TRUE(window->IsInitialized());
}

TEST_F(VideoWindowTest, OnlyTheLastDriverShutdownClosesTheWindow)
{
    // The driver was already started before the test body, so this second start has to be matched
    // by a second Shutdown before anything closes.
    SdlDriver::Initialize();
    VideoWindow* window = Open(100, 100);
    EXPECT_EQ(SdlDriver::GetWindow(), window);

    SdlDriver::Shutdown();
    EXPECT_TRUE(SdlDriver::IsInitialized());
    EXPECT_TRUE(window->IsInitialized());
    // The window must still be usable after the first Shutdown, not merely report itself as
    // initialized.
    window->Update();

    SdlDriver::Shutdown();
    EXPECT_FALSE(SdlDriver::IsInitialized());
    EXPECT_FALSE(window->IsInitialized());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // The window survives its close; the collector ends it and forgets it.
    EXPECT_TRUE(VideoWindow::Exists());
    Testing::CollectWithRoots();
    EXPECT_FALSE(VideoWindow::Exists());
    EXPECT_EQ(SdlDriver::GetWindow(), nullptr);
}

TEST_F(VideoWindowTest, ReachableWindowKeepsItsTimerContextAndBlitManager)
{
    VideoWindow* window = Open(100, 100);
    Timer* timer = window->GetTimer();
    // The window is the only root passed in, so its timer, the context and the blit manager
    // survive only if they are reached through it.
    Testing::CollectWithRoots(window);
    EXPECT_EQ(GC::GetCollectedCount("Corvanth.VideoWindow"), 0u);
    EXPECT_EQ(window->GetTimer(), timer);
    EXPECT_NE(GLContext::Current(), nullptr);
    EXPECT_NE(BlitManager::Current(), nullptr);
    window->Update();

    window->Close();
    // With the window closed and no root left, the same collection has to end the window, the
    // context and the blit manager together.
    Testing::CollectWithRoots();
    EXPECT_FALSE(VideoWindow::Exists());
    EXPECT_EQ(GLContext::Current(), nullptr);
    EXPECT_EQ(BlitManager::Current(), nullptr);
}

TEST_F(VideoWindowTest, FrameDelayMustNotBeNegative)
{
    VideoWindow* window = VideoWindow::Instance();
    EXPECT_EQ(MessageOf<std::invalid_argument>([&] { window->SetFrameDelay(-0.01f); }),
              "delay: Cannot be less than zero.");
    // The delay can be set before the window is opened, but opening puts it back to 0.
    window->SetFrameDelay(0.05f);
    EXPECT_FLOAT_EQ(window->GetFrameDelay(), 0.05f);
    // Opening starts without a limit.
    Open(50, 50);
    EXPECT_EQ(window->GetFrameDelay(), 0.0f);
}

TEST_F(VideoWindowTest, PulseRunsOneCycleEveryFourSeconds)
{
    VideoWindow* window = Open(100, 100);
    BlitManager& manager = BlitManager::Instance();
    const float start = manager.GetPulsePhase();
    EXPECT_EQ(start, 0.0f);
    // Frames of a quarter second, counted from the window's creation, never sleep, whatever the
    // window's focus.
    auto runFrames = [&](int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            // The clock has to move before the update, which measures the time since the previous
            // one.
            clock.Advance(250);
            window->Update();
        }
    };
    // Four frames of 250 ms are 1 s, a quarter of the 4 s cycle: phase 0.25, where the pulse
    // stands at 1. Twelve more frames complete the 4 s and bring the phase back to its start.
    runFrames(4);
    EXPECT_TRUE(frameClock.sleeps.empty());
    EXPECT_NEAR(manager.GetPulsePhase(), 0.25f, 1e-4f);
    EXPECT_NEAR(manager.GetPulse(), 1.0f, 1e-4f);
    runFrames(12);
    // The phase wraps from 1 to 0, so rounding may leave it at 0.99999 or at 0.00001 after a full
    // cycle. Taking the shorter way round accepts both.
    const float lap = std::fabs(manager.GetPulsePhase() - start);
    EXPECT_LT(std::min(lap, 1.0f - lap), 1e-4f) << manager.GetPulsePhase();
}

TEST_F(VideoWindowTest, ClipStaysInsideTheWindowAndTheScissorInsideTheClip)
{
    VideoWindow* window = Open(200, 150);
    window->SetClipRectangle(RectI{-10, 150, 20, 400});
    // The requested rectangle is kept as given, while the effective one is cut to the 200 by 150
    // window.
    EXPECT_EQ(window->GetRequestedClipRectangle(), (RectI{-10, 150, 20, 400}));
    EXPECT_EQ(window->GetClipRectangle(), (RectI{0, 150, 20, 150}));

    struct Case
    {
        const char* name;
        RectI rect;
        // x, y (from the bottom), width, height.
        std::vector<GLint> box;
    };
    // GL counts y from the bottom, so a box's y is 150 minus the cut bottom edge: for "inside",
    // 150 - 50 = 100. The right edge 190 is cut to the clip's 150, leaving a width of 50. Where
    // nothing remains, the size becomes 0 and never negative: above the clip, top and bottom both
    // become 20, giving y 130 and height 0; upside down, right and bottom are raised to left and
    // top.
    const Case cases[] = {
        {"inside", {10, 60, 30, 50}, {10, 100, 50, 20}},
        {"across the clip's right edge", {100, 190, 100, 140}, {100, 10, 50, 40}},
        {"wholly right of the clip", {160, 190, 30, 60}, {160, 90, 0, 30}},
        {"wholly above the clip", {10, 60, 0, 10}, {10, 130, 50, 0}},
        {"upside down", {60, 10, 50, 30}, {60, 100, 0, 0}},
    };
    for (const Case& c : cases)
    {
        window->SetScissor(c.rect);
        EXPECT_EQ(GetIntegers(GL_SCISSOR_TEST, 1)[0], GL_TRUE) << c.name;
        EXPECT_EQ(GetIntegers(GL_SCISSOR_BOX, 4), c.box) << c.name;
    }

    // Drawing is cut to the box.
    GLContext& context = GLContext::Require();
    // The scissor also limits Clear, so the empty box of the last case has to go before the whole
    // frame can be made black.
    window->ResetScissor();
    context.Clear(0x000000FFu);
    window->SetScissor(RectI{10, 60, 30, 50});
    context.Clear(0xFF0000FFu);
    window->ResetScissor();
    EXPECT_EQ(GetIntegers(GL_SCISSOR_TEST, 1)[0], GL_FALSE);
    const std::vector<std::uint32_t> frame = ReadFrame(*window);
    // Rows are stored from the top, 200 pixels each. The right and bottom edges are exclusive: 59
    // and 49 are still inside the box, 60 and 50 are outside.
    auto at = [&](int x, int y) { return frame[std::size_t(y) * 200 + x]; };
    EXPECT_EQ(at(10, 30), kOpaqueBlue);
    EXPECT_EQ(at(59, 49), kOpaqueBlue);
    EXPECT_EQ(at(9, 30), kOpaqueBlack);
    EXPECT_EQ(at(60, 49), kOpaqueBlack);
    EXPECT_EQ(at(10, 29), kOpaqueBlack);
    EXPECT_EQ(at(10, 50), kOpaqueBlack);
}

TEST_F(VideoWindowTest, ForeignWindowHandleStaysInTheEnvironmentAndTheWindowStillOpens)
{
    // The driver is stopped first, so that the foreign handle is already set when it starts again.
    SdlDriver::Shutdown();
    SdlDriver::SetForeignWindow(12345);
    Testing::StartSdlDriver();
    VideoWindow* window = Open(80, 60);
    EXPECT_TRUE(window->IsInitialized());
    ASSERT_NE(std::getenv("SDL_WINDOWID"), nullptr);
    EXPECT_STREQ(std::getenv("SDL_WINDOWID"), "12345");

    SdlDriver::Shutdown();
    // Setting 0 removes the variable from the environment, so the handle does not carry over into
    // later tests of the same process.
    SdlDriver::SetForeignWindow(0);
    EXPECT_EQ(std::getenv("SDL_WINDOWID"), nullptr);
}

} // namespace
} // namespace Corvanth
