#pragma once
// Tests of the real video window under the X server: the driver started on x11, a frame clock
// that moves only when the test (or the window's sleep) moves it, read-back of the window's
// pixels through its surface, and the window closed and collected after each test.

#include "core/GC.h"
#include "platform/image/BufferImage.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFunctions.h"
#include "platform/image/ImageLock.h"
#include "SdlTestSupport.h"
#include "platform/window/VideoWindow.h"
#include "support/FakeClock.h"

#include <SDL.h>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth::Testing
{

// The test's clock; the window's sleeps move it on and are recorded.
class FakeFrameClock final : public FrameClock
{
public:
    explicit FakeFrameClock(FakeClock& clock) : m_clock(clock) {}

    std::uint64_t NowTicks() const override { return m_clock.NowMilliseconds(); }
    void Sleep(std::uint32_t milliseconds) const override
    {
        sleeps.push_back(milliseconds);
        m_clock.Advance(milliseconds);
    }

    mutable std::vector<std::uint32_t> sleeps;

private:
    FakeClock& m_clock;
};

class VideoWindowTest : public SdlTest
{
protected:
    VideoWindowTest() : SdlTest("x11"), frameClock(clock) {}

    void SetUp() override
    {
        SdlTest::SetUp();
        StartSdlDriver();
        VideoWindow::SetFrameClockForTesting(&frameClock);
    }

    void TearDown() override
    {
        VideoWindow::SetFrameClockForTesting(nullptr);
        // While the window's context is still current, so that the renderer's objects go with it.
        CollectWithRoots();
        SdlTest::TearDown();
    }

    // Keeps the context's capability report off the test output.
    static VideoWindow* Open(std::int32_t width, std::int32_t height, int colorDepth = 32)
    {
        VideoWindow* window = VideoWindow::Instance();
        testing::internal::CaptureStderr();
        try
        {
            window->Initialize(width, height, colorDepth);
        }
        catch (...)
        {
            testing::internal::GetCapturedStderr();
            throw;
        }
        testing::internal::GetCapturedStderr();
        return window;
    }

    // Pumps SDL until the window has (or has lost) input or mouse focus; false after two seconds.
    static bool WaitForFocus(bool wanted)
    {
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        // Without a window manager nothing hands the keyboard to a new window.
        if (wanted)
            SDL_SetWindowInputFocus(window);
        for (int attempt = 0; attempt < 200; ++attempt)
        {
            SDL_PumpEvents();
            const bool focused =
                (SDL_GetWindowFlags(window) & (SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS)) != 0;
            if (focused == wanted)
                return true;
            SDL_Delay(10);
        }
        return false;
    }

    // Pixels (0, 0) at the top left; the window maps pixels one to one.
    static void PushPixelProjection(const VideoWindow& window)
    {
        const WindowSize size = window.GetWindowSize();
        Matrix4 ortho{};
        ortho[0] = 2.0f / static_cast<float>(size.width);
        ortho[5] = -2.0f / static_cast<float>(size.height);
        ortho[10] = -1.0f;
        ortho[12] = -1.0f;
        ortho[13] = 1.0f;
        ortho[15] = 1.0f;
        GLContext::Require().PushMatrix(GLContext::kProjection, ortho);
    }

    // The back buffer, top row first, as "rgba32" colours, read through the window's surface.
    static std::vector<std::uint32_t> ReadFrame(const VideoWindow& window)
    {
        RefPtr<BufferImage> surface = window.GetSurface();
        ImageLock lock(*surface, "read back", LockMode::ReadOnly);
        std::vector<std::uint32_t> pixels(std::size_t(surface->GetWidth()) * surface->GetHeight());
        for (std::uint32_t y = 0; y < surface->GetHeight(); ++y)
            surface->ReadPixels(0, y, pixels.data() + std::size_t(y) * surface->GetWidth(),
                                surface->GetWidth());
        return pixels;
    }

    // Writes the frame as raw RGBA bytes to the file VELMOR_FRAME_DUMP names, to look at by eye.
    static void DumpFrame(const VideoWindow& window)
    {
        const char* path = std::getenv("VELMOR_FRAME_DUMP");
        if (!path || !*path)
            return;
        const std::vector<std::uint32_t> frame = ReadFrame(window);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(frame.data()),
                   static_cast<std::streamsize>(frame.size() * 4));
    }

    static std::vector<GLint> GetIntegers(GLenum name, std::size_t count)
    {
        static const auto getIntegerv =
            reinterpret_cast<decltype(&::glGetIntegerv)>(SDL_GL_GetProcAddress("glGetIntegerv"));
        std::vector<GLint> values(std::max<std::size_t>(count, 16), 0);
        getIntegerv(name, values.data());
        values.resize(count);
        return values;
    }

    FakeClock clock{1000};
    FakeFrameClock frameClock;
};

} // namespace Corvanth::Testing
