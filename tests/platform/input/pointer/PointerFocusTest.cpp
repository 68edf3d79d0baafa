// The video window's and the cursor's behaviour that depends on the X pointer and the keyboard
// focus. These tests move both, so they run alone.

#include "core/GC.h"
#include "platform/gl/BlitManager.h"
#include "platform/image/Image.h"
#include "platform/input/MouseCursor.h"
#include "platform/gl/RenderOperation.h"
#include "platform/window/VideoWindow.h"
#include "platform/input/display/CursorStrip.h"
#include "platform/support/VideoWindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

class PointerFocusTest : public Testing::VideoWindowTest
{
protected:
    void TearDown() override
    {
        // Where a fresh X server keeps it, over the middle of the screen.
        SDL_WarpMouseGlobal(640, 512);
        VideoWindowTest::TearDown();
    }
};

TEST_F(PointerFocusTest, UpdateSleepsOutTheDelayWithLongerWaitsWithoutFocusOrWhileHidden)
{
    enum class State
    {
        Focused,
        Unfocused,
        Hidden,
    };
    struct Case
    {
        const char* name;
        State state;
        float frameDelay;
        // Milliseconds the frame takes before its present.
        std::uint32_t work;
        // Milliseconds from the previous present to the end of this one's sleep.
        std::uint32_t wakeAfter;
    };
    // In the order the window can be brought into the states.
    const Case cases[] = {
        {"no limit, focused", State::Focused, 0.0f, 16, 16},
        {"20 fps, focused", State::Focused, 0.05f, 16, 50},
        {"20 fps, slow frame", State::Focused, 0.05f, 70, 70},
        {"20 fps without focus", State::Unfocused, 0.05f, 20, 100},
        {"no limit without focus", State::Unfocused, 0.0f, 16, 100},
        {"a limit above the floor", State::Unfocused, 0.5f, 16, 500},
        {"20 fps while hidden", State::Hidden, 0.05f, 16, 250},
        {"no limit while hidden", State::Hidden, 0.0f, 300, 300},
    };
    VideoWindow* window = Open(100, 100);
    SDL_Window* sdlWindow = SDL_GL_GetCurrentWindow();
    ASSERT_TRUE(WaitForFocus(true));
    SDL_Window* other = nullptr;
    State current = State::Focused;
    for (const Case& c : cases)
    {
        if (c.state != current && c.state == State::Unfocused)
        {
            // Another window takes the keyboard and the pointer leaves.
            other = SDL_CreateWindow("other", 0, 0, 20, 20, 0);
            SDL_SetWindowInputFocus(other);
            SDL_WarpMouseGlobal(1270, 1010);
            ASSERT_TRUE(WaitForFocus(false)) << c.name;
        }
        if (c.state != current && c.state == State::Hidden)
            SDL_HideWindow(sdlWindow);
        current = c.state;

        window->SetFrameDelay(c.frameDelay);
        // The previous present, long enough after the one before that it does not sleep.
        clock.Advance(1000);
        window->Update();
        const std::uint32_t presented = clock.NowMilliseconds();
        frameClock.sleeps.clear();
        clock.Advance(c.work);
        window->Update();
        EXPECT_EQ(clock.NowMilliseconds() - presented, c.wakeAfter) << c.name;
        EXPECT_LE(frameClock.sleeps.size(), 1u) << c.name;
        EXPECT_EQ(window->IsVisible(), c.state != State::Hidden) << c.name;
        EXPECT_FLOAT_EQ(window->GetTimer()->GetFrameSeconds(), c.work / 1000.0f) << c.name;
    }
    if (other)
        SDL_DestroyWindow(other);
}

TEST_F(PointerFocusTest, CursorDrawsItsFrameAtThePointer)
{
    VideoWindow* window = Open(200, 150);
    PushPixelProjection(*window);
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), 120, 70);
    int x = 0, y = 0;
    for (int attempt = 0; attempt < 200 && !(x == 120 && y == 70); ++attempt)
    {
        SDL_PumpEvents();
        SDL_GetMouseState(&x, &y);
        SDL_Delay(5);
    }
    ASSERT_EQ(x, 120);
    ASSERT_EQ(y, 70);

    MouseCursor* cursor = GC::New<MouseCursor>();
    EXPECT_EQ(cursor->GetX(), 120.0f);
    EXPECT_EQ(cursor->GetY(), 70.0f);
    cursor->SetPosition(0.0f, 0.0f);
    cursor->UpdatePosition();
    EXPECT_EQ(cursor->GetX(), 120.0f);
    EXPECT_EQ(cursor->GetY(), 70.0f);

    // A frame as the GUI draws it: the scene, then the cursor on top at the pointer.
    Image* strip = GC::New<GeneratedImage>(
        Testing::StripPixels(Testing::kFrames * Testing::kFrameSide, Testing::kFrameSide).Get());
    cursor->SetImage(strip, Testing::kFrames);
    cursor->SetOperation(BlitManager::Instance().GetDefaultOperation());
    cursor->SetHotSpot(8, 8);
    cursor->SetPhase(0.3f);
    cursor->SetPosition(0.0f, 0.0f);
    GLContext::Require().Clear(0x603020FFu);
    cursor->Draw(true);
    const std::vector<std::uint32_t> frame = ReadFrame(*window);
    auto at = [&](int px, int py) { return frame[std::size_t(py) * 200 + px]; };
    EXPECT_EQ(at(112, 62), Testing::StripPixel(1, 0, 0));
    EXPECT_EQ(at(127, 77), Testing::StripPixel(1, 15, 15));
    EXPECT_EQ(at(128, 78), 0xFF603020u);
    EXPECT_EQ(at(111, 61), 0xFF603020u);
    DumpFrame(*window);
}

} // namespace
} // namespace Corvanth
