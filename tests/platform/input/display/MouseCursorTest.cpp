/*
 * Checks what a cursor paints, and where, by drawing it over a black window and reading the pixels
 * back. The fixture opens the window with a pixel projection and gives a fresh cursor a strip of
 * frames lying side by side and the default blit operation. Tests then change position, hot spot,
 * phase, image or operation, call DrawFrame and compare pixels with StripPixel. Two more cover
 * garbage collection and a shut-down SDL driver.
 */
#include "platform/input/MouseCursor.h"

#include "core/Exceptions.h"
#include "platform/gl/BlitManager.h"
#include "platform/image/Image.h"
#include "platform/input/InputManager.h"
#include "platform/image/PixelFormat.h"
#include "platform/gl/RenderOperation.h"
#include "CursorStrip.h"
#include "platform/support/VideoWindowTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::kFrames;
using Testing::kFrameSide;
using Testing::StripPixel;
using Testing::StripPixels;

constexpr std::int32_t kWidth = 200;
constexpr std::int32_t kHeight = 150;
// Alpha is in the high byte here but in the low byte of the colour given to Clear, so 0x000000FF
// reads back as 0xFF000000.
constexpr std::uint32_t kBackground = 0xFF000000u;

class MouseCursorTest : public Testing::VideoWindowTest
{
protected:
    void SetUp() override
    {
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        PushPixelProjection(*window);
        strip = GC::New<GeneratedImage>(StripPixels(kFrames * kFrameSide, kFrameSide).Get());
        operation = BlitManager::Instance().GetDefaultOperation();
        cursor = GC::New<MouseCursor>();
        cursor->SetImage(strip, kFrames);
        cursor->SetOperation(operation);
    }

    // Draw(false) keeps the position given to SetPosition instead of following the pointer.
    // Clearing first stops an earlier draw from showing through.
    std::vector<std::uint32_t> DrawFrame()
    {
        GLContext::Require().Clear(0x000000FFu);
        cursor->Draw(false);
        return ReadFrame(*window);
    }

    // Row 0 is the top of the window. The index is not range-checked, so x and y must lie inside
    // the window.
    static std::uint32_t At(const std::vector<std::uint32_t>& frame, std::int32_t x, std::int32_t y)
    {
        return frame[std::size_t(y) * kWidth + x];
    }

    VideoWindow* window = nullptr;
    Image* strip = nullptr;
    RenderOperation* operation = nullptr;
    MouseCursor* cursor = nullptr;
};

TEST_F(MouseCursorTest, PhaseChoosesTheFrameAndTheHotSpotLiesOnThePosition)
{
    struct Case
    {
        float phase;
        float storedPhase;
        std::uint32_t frame;
    };
    // The frames fit phase times four, rounded down and held at 3: 0.74 * 4 = 2.96 gives frame 2,
    // and 1.0 gives 4, cut to 3. Phases outside 0 to 1 are stored clamped.
    const Case cases[] = {
        {0.0f, 0.0f, 0}, {0.3f, 0.3f, 1},  {0.74f, 0.74f, 2}, {0.99f, 0.99f, 3},
        {1.0f, 1.0f, 3}, {-0.5f, 0.0f, 0}, {2.0f, 1.0f, 3},
    };
    cursor->SetPosition(100.0f, 60.0f);
    cursor->SetHotSpot(3, 2);
    for (const Case& c : cases)
    {
        cursor->SetPhase(c.phase);
        EXPECT_EQ(cursor->GetPhase(), c.storedPhase) << c.phase;
        const std::vector<std::uint32_t> frame = DrawFrame();
        // The frame's top left lies at (97, 58).
        for (std::uint32_t column : {0u, 7u, 15u})
            for (std::uint32_t row : {0u, 5u, 15u})
                EXPECT_EQ(At(frame, 97 + column, 58 + row), StripPixel(c.frame, column, row))
                    << "phase " << c.phase << " at " << column << "," << row;
        // The frame covers x 97 to 112 and y 58 to 73; these four pixels lie just beyond its
        // sides.
        EXPECT_EQ(At(frame, 96, 60), kBackground) << c.phase;
        EXPECT_EQ(At(frame, 113, 60), kBackground) << c.phase;
        EXPECT_EQ(At(frame, 100, 57), kBackground) << c.phase;
        EXPECT_EQ(At(frame, 100, 74), kBackground) << c.phase;
    }
}

TEST_F(MouseCursorTest, FrameCutAtTheWindowEdgesShowsTheMatchingPart)
{
    cursor->SetPhase(0.5f);
    struct Case
    {
        const char* name;
        float x, y;
        // A window pixel inside, and the frame pixel it must show.
        std::int32_t windowX, windowY;
        std::uint32_t column, row;
    };
    // With no hot spot set, the frame pixel is the window pixel minus the position: 199 - 190 = 9,
    // and 0 - (-12) = 12.
    const Case cases[] = {
        {"left edge", -5.0f, 40.0f, 0, 40, 5, 0},
        {"left edge, last column", -5.0f, 40.0f, 10, 55, 15, 15},
        {"bottom right corner", 190.0f, 140.0f, 199, 149, 9, 9},
        {"top edge", 50.0f, -12.0f, 50, 0, 0, 12},
    };
    for (const Case& c : cases)
    {
        cursor->SetPosition(c.x, c.y);
        const std::vector<std::uint32_t> frame = DrawFrame();
        EXPECT_EQ(At(frame, c.windowX, c.windowY), StripPixel(2, c.column, c.row)) << c.name;
    }
    cursor->SetPosition(-5.0f, 40.0f);
    // Sixteen columns starting at -5 end at 10, so 11 is the first one past the frame.
    EXPECT_EQ(At(DrawFrame(), 11, 40), kBackground);
}

TEST_F(MouseCursorTest, NothingIsDrawnWithoutImageOperationFramesOrAWholePixelPerFrame)
{
    Image* narrow = GC::New<GeneratedImage>(StripPixels(3, kFrameSide).Get());
    struct Case
    {
        const char* name;
        Image* image;
        std::uint32_t frameCount;
        RenderOperation* operation;
        float x;
    };
    const Case cases[] = {
        {"no image", nullptr, kFrames, operation, 50.0f},
        {"no operation", strip, kFrames, nullptr, 50.0f},
        {"no frames", strip, 0, operation, 50.0f},
        {"a strip narrower than its frame count", narrow, kFrames, operation, 50.0f},
        {"wholly outside the window", strip, kFrames, operation, 400.0f},
    };
    for (const Case& c : cases)
    {
        // Each case sets all three anew, so a null left by the case before cannot hide a wrong
        // draw.
        cursor->SetImage(c.image, c.frameCount);
        cursor->SetOperation(c.operation);
        cursor->SetPosition(c.x, 50.0f);
        const std::vector<std::uint32_t> frame = DrawFrame();
        std::size_t drawn = 0;
        for (std::uint32_t pixel : frame)
            drawn += pixel != kBackground;
        EXPECT_EQ(drawn, 0u) << c.name;
    }
    // The narrow strip does draw as one frame.
    cursor->SetImage(narrow, 1);
    // The last case left the operation set, which this draw needs.
    cursor->SetPosition(50.0f, 50.0f);
    EXPECT_EQ(At(DrawFrame(), 52, 50), StripPixel(0, 2, 0));
}

TEST_F(MouseCursorTest, CursorKeepsItsImageAndOperationAlive)
{
    cursor->SetPhase(1.0f);
    cursor->SetPosition(20.0f, 20.0f);
    // Drops the fixture's own pointer. The collection gets the cursor and the window as roots, so
    // the image must be reached through the cursor.
    strip = nullptr;
    Testing::CollectWithRoots(cursor, window);
    EXPECT_EQ(GC::GetCollectedCount("generated image"), 0u);
    EXPECT_EQ(At(DrawFrame(), 20, 20), StripPixel(3, 0, 0));
}

TEST_F(MouseCursorTest, PositionIsUnreadableOnceTheDriverHasShutDown)
{
    SdlDriver::Shutdown();
    try
    {
        cursor->UpdatePosition();
        // FAIL returns from the test, so this line runs when UpdatePosition does not throw.
        FAIL() << "read the pointer without a driver";
    }
    catch (const InvalidOperationException& error)
    {
        EXPECT_STREQ(error.what(), "This instance of InputManager has been made invalid.");
    }
}

} // namespace
} // namespace Corvanth
