// The status bars drawn from the sample status bar art in a window: which rows show the bar's
// art and which the empty art at 70 %, the sizes that draw nothing, and a bar whose art is
// missing.

#include "game/view/draw/StatusBarArt.h"
#include "game/view/support/FrameTestSupport.h"
#include "game/view/support/WindowViewTestSupport.h"

#include "gui/Painter.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "platform/image/Image.h"
#include "support/map/SampleArt.h"
#include "support/map/SampleArtColors.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::Channel;
using Testing::SampleArtColor;
using Testing::SampleArtColors;
using P = Testing::SampleArtPlaces;

// Paint fills the frame and the checks read it, so a test paints before it looks at a pixel.
// Coordinates are window pixels with y counted downwards from the top.
class StatusBarArtDisplayTest : public Testing::WindowViewTest
{
protected:
    // Draws the bars over black and reads the frame back.
    template <typename DrawAll> void Paint(DrawAll draw)
    {
        GLContext::Require().Clear(255);
        // The projection pushed here is popped again before the frame is read, so repeated calls
        // within a test leave the stack as they found it.
        manager->PushOrthoProjection(false);
        // The rectangle is given as left, right, top, bottom, like the bar rectangles further
        // down. The black ground is opaque, so what a bar leaves uncovered reads as 0 in each
        // colour channel.
        manager->GetPainter()->FillRectangle(RectI{0, kWidth, 0, kHeight}, manager->GetStandardOperation(),
                                             Color::FromArgb(255, 0, 0, 0));
        draw();
        manager->PopProjection();
        frame = ReadFrame(*window);
    }
    // Rows lie one after the other, kWidth pixels each. There is no range check, so callers keep
    // to points inside the window.
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return frame[std::size_t(y) * kWidth + x]; }
    // Art at 70 % over black, within 2 per channel.
    ::testing::AssertionResult IsSeventyPercentOf(std::int32_t x, std::int32_t y, SampleArtColor color) const
    {
        const std::uint32_t pixel = At(x, y);
        // Over black the ground adds nothing, so 70 % of the art's colour is all that remains. The
        // division truncates, 255 * 7 / 10 giving 178 for 178.5, and the tolerance of 2 takes in
        // this and the rounding of the blend.
        const std::int32_t expected[] = {color.red * 7 / 10, color.green * 7 / 10, color.blue * 7 / 10};
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(Channel(pixel, channel) - expected[channel]) > 2)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") is " << Channel(pixel, 0) << "," << Channel(pixel, 1) << ","
                       << Channel(pixel, 2) << ", not 70 % of " << int(color.red) << "," << int(color.green) << ","
                       << int(color.blue);
        return ::testing::AssertionSuccess();
    }
    // The mask drops the top byte, so only the three colour channels have to be 0.
    bool IsBlack(std::int32_t x, std::int32_t y) const { return (At(x, y) & 0xFFFFFFu) == 0; }

    // Each test gets its own fixture object and with it art that has not been loaded yet, which
    // the tests of loading rely on.
    StatusBarArt art;
    std::vector<std::uint32_t> frame;
};

TEST_F(StatusBarArtDisplayTest, TheBarFillsFromTheBottomAndTheEmptyArtShowsAboveIt)
{
    struct Case
    {
        const char* what;
        std::int32_t kind;
        float fraction;
        bool small;
        std::int32_t width;
        std::int32_t height;
        // Rows from the bottom that show the bar's art; the rest show the empty art.
        std::int32_t barRows;
        SampleArtColor bar;
    };
    // The bar's rows are fraction * height, rounded: 0.3 * 45 = 13.5 gives 14, 0.5 * 7 = 3.5 gives
    // 4, and 0.25 * 180 gives 45 exactly.
    const Case cases[] = {
        {"empty health", 1, 0.0f, true, 6, 32, 0, SampleArtColors::kBarHealth},
        {"full health", 1, 1.0f, true, 6, 32, 32, SampleArtColors::kBarHealth},
        {"two rows, the bottom cap shared", 1, 2.0f / 32.0f, true, 6, 32, 2, SampleArtColors::kBarHealth},
        {"one row short of full, the top cap shared", 1, 31.0f / 32.0f, true, 6, 32, 31, SampleArtColors::kBarHealth},
        {"half mana, wide", 2, 0.5f, false, 9, 48, 24, SampleArtColors::kBarMana},
        {"energy, rounded half away", 3, 0.3f, true, 6, 45, 14, SampleArtColors::kBarEnergy},
        {"the smallest that draws", 1, 0.5f, true, 3, 7, 4, SampleArtColors::kBarHealth},
        {"stretched beyond the art", 2, 0.25f, false, 9, 180, 45, SampleArtColors::kBarMana},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::int32_t left = 100;
        const std::int32_t top = 50;
        // The bottom edge is exclusive. For the half mana bar it is 50 + 48 = 98, so rows 74 to 97
        // show mana and rows 50 to 73 the empty art.
        const std::int32_t bottom = top + c.height;
        Paint([&] {
            art.Draw(*manager, *manager->GetPainter(), c.kind, c.fraction,
                     RectF{float(left), float(left + c.width), float(top), float(bottom)}, c.small);
        });
        for (std::int32_t x = left; x < left + c.width; ++x)
            for (std::int32_t y = top; y < bottom; ++y)
                ASSERT_TRUE(IsSeventyPercentOf(x, y, y >= bottom - c.barRows ? c.bar : SampleArtColors::kBarEmpty));
        // The ring of pixels just outside the bar must stay black. This loop runs one row past
        // both ends and so takes in the four corners; the next one needs only the bar's own width.
        for (std::int32_t y = top - 1; y <= bottom; ++y)
        {
            EXPECT_TRUE(IsBlack(left - 1, y)) << y;
            EXPECT_TRUE(IsBlack(left + c.width, y)) << y;
        }
        for (std::int32_t x = left; x < left + c.width; ++x)
        {
            EXPECT_TRUE(IsBlack(x, top - 1)) << x;
            EXPECT_TRUE(IsBlack(x, bottom)) << x;
        }
    }
    ASSERT_TRUE(art.IsLoaded());
    // Asserted rather than expected, because the next two lines dereference the image.
    ASSERT_NE(art.GetImage(1), nullptr);
    EXPECT_EQ(art.GetImage(1)->GetWidth(), P::kSmallBarWidth) << "the @4x file at a quarter";
    EXPECT_EQ(art.GetImage(1)->GetHeight(), P::kSmallBarHeight);
}

TEST_F(StatusBarArtDisplayTest, ABarTooNarrowOrTooLowDrawsNothingAndLoadsNothing)
{
    // In order: 2 wide, 6 high, no width, and a bottom above its top. The first two lie one pixel
    // below the smallest bar that draws, 3 by 7.
    const RectF tooSmall[] = {{100, 102, 50, 90}, {100, 106, 50, 56}, {100, 100, 50, 90}, {100, 106, 50, 40}};
    for (const RectF& rectangle : tooSmall)
    {
        Paint([&] { art.Draw(*manager, *manager->GetPainter(), 1, 0.5f, rectangle, true); });
        // The area takes in all four rectangles with a margin, including the rows from 40 to 50
        // that the upside-down one spans.
        for (std::int32_t y = 40; y < 95; ++y)
            for (std::int32_t x = 95; x < 110; ++x)
                ASSERT_TRUE(IsBlack(x, y)) << x << ", " << y;
    }
    // Still unloaded after four calls: a refused size ends the draw before any art is asked for.
    EXPECT_FALSE(art.IsLoaded());
}

TEST_F(StatusBarArtDisplayTest, AMissingBarImageIsReportedOnceAndTheBarIsDrawnWithoutIt)
{
    // The file has to go before the first draw, since it is drawing that loads the art.
    std::filesystem::remove(data / "Art/Status Bars/Mana (small)@4x.pngp");
    testing::internal::CaptureStderr();
    for (int frameCount = 0; frameCount < 3; ++frameCount)
        Paint([&] {
            art.Draw(*manager, *manager->GetPainter(), 2, 0.5f, RectF{100, 106, 50, 82}, true);
            // The health bar beside it shows that one missing image does not keep the other bars
            // from drawing.
            art.Draw(*manager, *manager->GetPainter(), 1, 0.5f, RectF{200, 206, 50, 82}, true);
        });
    const std::string errors = testing::internal::GetCapturedStderr();
    // The image loader writes its own lines; the view's report is the one naming the bar.
    const std::string report = "Art/Status Bars/Mana (small)@4x.pngp: ";
    const std::size_t first = errors.find(report);
    EXPECT_NE(first, std::string::npos) << errors;
    // The search goes on just behind the first report, so a second one from any of the three
    // frames would be found.
    EXPECT_EQ(errors.find(report, first + 1), std::string::npos) << "once: " << errors;
    EXPECT_EQ(art.GetImage(5), nullptr);
    for (std::int32_t y = 50; y < 82; ++y)
    {
        // Both bars are 32 rows high and half full, so the bar's part begins at 50 + 16 = 66.
        // Columns 102 and 202 lie inside the two bars.
        if (y < 66)
            ASSERT_TRUE(IsSeventyPercentOf(102, y, SampleArtColors::kBarEmpty));
        else
            ASSERT_TRUE(IsBlack(102, y)) << "no mana art: " << y;
        ASSERT_TRUE(IsSeventyPercentOf(202, y, y < 66 ? SampleArtColors::kBarEmpty : SampleArtColors::kBarHealth));
    }
}

} // namespace
} // namespace Corvanth
