/*
 * Draws through a GUI manager's painter into a real window and compares the pixels read back with
 * colours worked out by hand. The fixture clears the window to a known background and builds a
 * small tile whose pixels all differ, so a shifted or badly repeated image shows. A test draws
 * first, then calls Read to copy the framebuffer, and only then looks at pixels with At; what is
 * painted after Read is not in that copy. Offsets and clips are stacked on the painter, so every
 * push needs its matching pop before the next independent drawing. The text area tests also check
 * line counts, bounds and errors, which need no frame.
 */
#include "core/Exceptions.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/display/PixelTestSupport.h"
#include "platform/gl/BlitManager.h"
#include "platform/image/FormattedImage.h"
#include "platform/gl/GLWindowBuffer.h"
#include "platform/image/Image.h"
#include "platform/image/ImageLock.h"
#include "platform/image/PixelFormat.h"
#include "platform/gl/RenderOperation.h"
#include "platform/text/TextBounds.h"
#include "platform/support/TextTestSupport.h"
#include "platform/support/VideoWindowTestSupport.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Near;
using Testing::Rgba;

constexpr std::int32_t kWidth = 240;
constexpr std::int32_t kHeight = 160;
constexpr Color kBackground = Color::FromArgb(255, 0, 0, 64);
constexpr std::int32_t kTile = 10;

// Each pixel of the tile tells its column (red) and row (green).
std::uint32_t TilePixel(std::int32_t x, std::int32_t y)
{
    // The channels run from 10 at index 0 to 9 * 20 + 10 = 190 at index 9, so they fit a byte, and
    // neighbouring pixels differ by 20 in red or green.
    return Rgba(static_cast<std::uint8_t>(x * 20 + 10), static_cast<std::uint8_t>(y * 20 + 10), 128);
}

class PainterDisplayTest : public Testing::VideoWindowTest
{
protected:
    void SetUp() override
    {
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        PushPixelProjection(*window);
        manager = GC::New<GuiManager>(window, 1.0f);
        painter = manager->GetPainter();
        operation = BlitManager::Instance().GetDefaultOperation();
        RefPtr<BufferImage> pixels = FormattedImage::Create(kTile, kTile, PixelFormat::FromName("rgba32"));
        {
            // The lock lives in its own block so that it is released before the image is made from
            // the pixels. Write-only is enough because the loops set every pixel.
            ImageLock lock(*pixels, "fill", LockMode::WriteOnly);
            for (std::int32_t y = 0; y < kTile; ++y)
                for (std::int32_t x = 0; x < kTile; ++x)
                    pixels->SetPixel(x, y, TilePixel(x, y));
        }
        tile = GC::New<GeneratedImage>(pixels.Get());
        GLContext::Require().Clear(kBackground.ToPacked());
    }
    void TearDown() override
    {
        tile = nullptr;
        manager = nullptr;
        VideoWindowTest::TearDown();
    }

    // Valid only after Read, as the frame starts out empty. (15, 15) is element 15 * 240 + 15 =
    // 3615.
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return frame[std::size_t(y) * kWidth + x]; }
    void Read() { frame = ReadFrame(*window); }

    VideoWindow* window = nullptr;
    GuiManager* manager = nullptr;
    Painter* painter = nullptr;
    RenderOperation* operation = nullptr;
    Image* tile = nullptr;
    std::vector<std::uint32_t> frame;
};

// The same colour as kBackground, in the form that ReadFrame returns. The two must change
// together, or every exact background check fails.
const std::uint32_t kBackgroundPixel = Rgba(0, 0, 64);

TEST_F(PainterDisplayTest, PremultipliedFillReachesTheFramebuffer)
{
    EXPECT_EQ(manager->GetScreenRectangle(), (RectI{0, kWidth, 0, kHeight}));
    painter->PushOffset(5, 5);
    // Rectangles are given as left, right, top, bottom. With the offset of 5 this one covers
    // pixels 15 to 24 both ways, as the right and bottom edges are exclusive.
    painter->FillRectangle(RectI{10, 20, 10, 20}, operation, Color::FromArgb(128, 255, 100, 0));
    painter->Pop();
    Read();
    // 128/255 of the colour over 127/255 of the background.
    const std::uint32_t blended = Rgba(128, 50, 64 * 127 / 255);
    // The first two points are opposite corners of the fill. Blending may round either way, so
    // these are compared with Near.
    for (const auto& [x, y] : {std::pair{15, 15}, {24, 24}, {20, 17}})
        EXPECT_TRUE(Near(At(x, y), blended)) << x << ", " << y;
    // One pixel beyond the left, right, top and bottom edge in turn. Nothing was blended there, so
    // the match must be exact.
    for (const auto& [x, y] : {std::pair{14, 15}, {25, 20}, {20, 14}, {20, 25}})
        EXPECT_EQ(At(x, y), kBackgroundPixel) << x << ", " << y;
}

TEST_F(PainterDisplayTest, ClippedChildLeavesPixelsOutsideItsParentUntouched)
{
    const Color red = Color::FromArgb(255, 255, 0, 0);
    const Color green = Color::FromArgb(255, 0, 255, 0);
    // A parent at (40, 30), 60 x 40, that clips its children; its child at (20, 10) paints far
    // past the parent's edges. A grandchild that is unclipped escapes the child's clip but not
    // the parent's.
    painter->PushClippedOffset(PointI{40, 30}, RectI{0, 60, 0, 40});
    // Marks the parent's clip as the one that PushFromChildClip returns to further down.
    painter->PushChildClip();
    // Offsets add up: the child's origin is (40 + 20, 30 + 10) = (60, 40), and its clip leaves
    // pixels 60 to 69 by 40 to 49 of the huge red fill.
    painter->PushClippedOffset(PointI{20, 10}, RectI{0, 10, 0, 10});
    painter->FillRectangle(RectI{-100, 200, -100, 200}, operation, red);
    // This takes the parent's clip again but keeps the child's offset. The green fill therefore
    // starts at (60 + 30, 40 + 20) = (90, 60), and its right edge, which would be at 260, is cut
    // at 100.
    painter->PushFromChildClip();
    painter->FillRectangle(RectI{30, 200, 20, 25}, operation, green);
    // The stack is undone in reverse: the grandchild's entry, the child's, the child clip, then
    // the parent's. A depth of 0 afterwards shows that nothing was left behind.
    painter->Pop();
    painter->Pop();
    painter->PopChildClip();
    painter->Pop();
    EXPECT_EQ(painter->GetDepth(), 0u);
    Read();
    EXPECT_EQ(At(60, 40), Rgba(255, 0, 0));
    EXPECT_EQ(At(69, 49), Rgba(255, 0, 0));
    EXPECT_EQ(At(70, 45), kBackgroundPixel);
    EXPECT_EQ(At(59, 45), kBackgroundPixel);
    // The grandchild: from x 90 to the parent's right edge at 100, rows 60..64.
    EXPECT_EQ(At(90, 60), Rgba(0, 255, 0));
    EXPECT_EQ(At(99, 64), Rgba(0, 255, 0));
    EXPECT_EQ(At(100, 62), kBackgroundPixel);
    EXPECT_EQ(At(95, 65), kBackgroundPixel);
    // The whole frame is searched, since a leak could land anywhere. ASSERT ends the test at the
    // first stray pixel instead of reporting thousands.
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
        {
            if (x < 40 || x >= 100 || y < 30 || y >= 70)
            {
                ASSERT_EQ(At(x, y), kBackgroundPixel) << x << ", " << y;
            }
        }
}

TEST_F(PainterDisplayTest, ImagesAndTiledRegionsLandWhereTheSourceSays)
{
    painter->DrawImage(tile, operation, PointI{10, 10});
    // The region is 25 wide and the tile 10, so the tile repeats from x 30, 40 and 50, and the
    // last copy is cut to its first 5 columns.
    painter->DrawImageRegion(tile, operation, RectF{30, 55, 10, 20});
    // Half the tile through a clip that cuts the destination and the source together.
    painter->PushClippedOffset(PointI{0, 0}, RectI{70, 75, 0, 100});
    painter->DrawImage(tile, operation, PointI{70, 10});
    painter->Pop();
    Read();
    for (std::int32_t y = 0; y < kTile; ++y)
        for (std::int32_t x = 0; x < kTile; ++x)
        {
            ASSERT_TRUE(Near(At(10 + x, 10 + y), TilePixel(x, y))) << x << ", " << y;
            ASSERT_TRUE(Near(At(30 + x, 10 + y), TilePixel(x, y))) << x << ", " << y;
            ASSERT_TRUE(Near(At(40 + x, 10 + y), TilePixel(x, y))) << x << ", " << y;
            // Only columns 0 to 4 exist in the cut copy at x 50 and in the clipped one at x 70.
            if (x < 5)
            {
                ASSERT_TRUE(Near(At(50 + x, 10 + y), TilePixel(x, y))) << x << ", " << y;
                ASSERT_TRUE(Near(At(70 + x, 10 + y), TilePixel(x, y))) << x << ", " << y;
            }
        }
    // The first column past the region, and below it the first past the clip: neither the missing
    // half of the tile nor a stretched one may show here.
    EXPECT_EQ(At(55, 15), kBackgroundPixel);
    EXPECT_EQ(At(75, 15), kBackgroundPixel);
    // The generated image counts every pixel as a hit.
    EXPECT_TRUE(PixelHitTest(operation, PointI{19, 19}, tile, PointI{10, 10}));
    // The tile placed at (10, 10) ends at 19, so x 20 would be its column 10, one past the last.
    EXPECT_FALSE(PixelHitTest(operation, PointI{20, 19}, tile, PointI{10, 10}));
}

TEST_F(PainterDisplayTest, TextAreaDrawsInsideTheClip)
{
    Testing::FontFolder folder;
    FontManager* fonts = GC::New<FontManager>(folder.fileSystem, 1.0f);
    Painter::TextArea* area = GC::New<Painter::TextArea>();
    area->SetFont(folder.Size(fonts, "DejaVuSans.ttf", 20));
    area->SetText(u"Velmor");
    // A font and a text are not enough to draw: until SetWidth or SetFormatter gives the area its
    // bounds, there is nothing to break the lines by.
    Testing::ExpectThrowText<InvalidOperationException>(
        [&] {
            painter->DrawTextArea(operation, area, PointI{10, 90});
        },
        "Painter::TextArea formatter: Not set.");
    area->SetWidth(200.0f, 0.0f, 0.0f);
    area->SetSpans({ColorSpan{0, 3, Color::FromArgb(255, 255, 255, 0)},
                    ColorSpan{3, 6, Color::FromArgb(255, 0, 255, 255)}});
    EXPECT_EQ(area->GetLineCount(), 1);
    const float width = area->GetWidth();
    EXPECT_GT(width, 40.0f);
    // Cut off below row 100: nothing of the text lands there.
    painter->PushClippedOffset(PointI{10, 80}, RectI{0, 200, 0, 20});
    // The clip starts at (10, 80) and is 20 high, which leaves rows 80 to 99 for the text.
    painter->DrawTextArea(operation, area, PointI{0, 0});
    painter->Pop();
    Read();
    int inked = 0;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            if (At(x, y) != kBackgroundPixel)
            {
                ++inked;
                ASSERT_GE(x, 10);
                // Two pixels of slack, as the ink of a glyph may reach a little past the measured
                // width.
                ASSERT_LT(x, 10 + static_cast<std::int32_t>(width) + 2);
                ASSERT_GE(y, 80);
                ASSERT_LT(y, 100);
            }
    // Without this the test would pass on an empty frame, because the range checks run only for
    // pixels that have ink.
    EXPECT_GT(inked, 50);
}

TEST_F(PainterDisplayTest, TextAreaChangesFormatAgain)
{
    Testing::FontFolder folder;
    FontManager* fonts = GC::New<FontManager>(folder.fileSystem, 1.0f);
    Painter::TextArea* area = GC::New<Painter::TextArea>();
    FontSize* font = folder.Size(fonts, "DejaVuSans.ttf", 16);
    area->SetFont(font);
    area->SetWidth(200.0f, 0.0f, 0.0f);
    // The carriage return and line feed count as a single break, giving two lines and not three.
    area->SetText(u"left\r\nright");
    EXPECT_EQ(area->GetLineCount(), 2);
    // By default the height is tight: one advance from the first line to the second, then only
    // ascender to descender for the last. The descender is subtracted because it is negative below
    // the baseline.
    EXPECT_FLOAT_EQ(area->GetHeight(),
                    static_cast<float>(font->GetLineAdvance() + font->GetAscender() - font->GetDescender()));
    // Without tightness the last line takes a full advance as well, so two lines are exactly two
    // advances high.
    area->SetTight(false);
    EXPECT_FLOAT_EQ(area->GetHeight(), 2.0f * static_cast<float>(font->GetLineAdvance()));
    area->SetMultiline(false);
    EXPECT_EQ(area->GetLineCount(), 1);
    area->SetMultiline(true);
    area->SetWidth(200.0f, 0.0f, 0.0f);
    EXPECT_EQ(area->GetLineCount(), 2);
    area->SetText(u"");
    // An empty text has no lines at all, not one empty line.
    EXPECT_EQ(area->GetLineCount(), 0);
    area->SetText(u"centred");

    // The alignment only places the lines: the layout is kept, the bounds move.
    const RectF left = area->GetBounds();
    area->SetAlignment(1);
    const RectF centred = area->GetBounds();
    EXPECT_FLOAT_EQ(centred.right - centred.left, left.right - left.left);
    // Centring moves the left edge by half of the free width, (200 - text width) / 2, which is
    // more than 50 as long as the word is narrower than 100.
    EXPECT_GT(centred.left, left.left + 50.0f);
    // The setter accepts any number; the error comes only when the bounds are asked for.
    area->SetAlignment(7);
    Testing::ExpectThrowText<std::invalid_argument>([&] { area->GetBounds(); },
                                                    "alignment: Invalid alignment type.");
    // The alignment is still the invalid 7, yet the error names the painter, so that argument is
    // checked first.
    Testing::ExpectThrowText<NullPointerException>(
        [&] { area->Draw(operation, nullptr, manager->GetRenderTarget().Get(), PointI{}); },
        "painter: Must not be null.");
}

TEST_F(PainterDisplayTest, TextAreaKeepsItsLayoutOnlyWhileTheLinesBreakAlike)
{
    Testing::FontFolder folder;
    FontManager* fonts = GC::New<FontManager>(folder.fileSystem, 1.0f);
    Painter::TextArea* area = GC::New<Painter::TextArea>();
    area->SetFont(folder.Size(fonts, "DejaVuSans.ttf", 16));
    area->SetText(u"alpha beta gamma");
    area->SetWidth(400.0f, 0.0f, 0.0f);
    ASSERT_EQ(area->GetLineCount(), 1);
    const float width = area->GetWidth();

    // A width at which the lines break as before makes only its bounds, no layout or line image.
    const std::size_t objects = GC::GetObjectCount();
    // The count was taken just before, so nothing else that creates objects may come between it
    // and the check. The one new object is the bounds for 300.
    area->SetWidth(300.0f, 0.0f, 0.0f);
    EXPECT_EQ(area->GetLineCount(), 1);
    EXPECT_EQ(GC::GetObjectCount(), objects + 1);
    EXPECT_FLOAT_EQ(area->GetWidth(), width);

    // Every change of bounds or wrapping that breaks the lines elsewhere lays the text out again.
    area->SetWidth(80.0f, 0.0f, 0.0f);
    // At 80 units no two of the words fit side by side, so each gets its own line.
    EXPECT_EQ(area->GetLineCount(), 3);
    EXPECT_LT(area->GetWidth(), width);
    // A formatter set directly takes the place of the width's bounds. Setting it to null brings
    // the earlier width of 80 back, and with it the three lines.
    area->SetFormatter(FixedWidthTextBounds::Create(400.0f));
    EXPECT_EQ(area->GetLineCount(), 1);
    area->SetFormatter(nullptr);
    EXPECT_EQ(area->GetLineCount(), 3);
    // With a single line the width of 80 no longer breaks the text, so it measures the same as it
    // did unwrapped.
    area->SetMultiline(false);
    EXPECT_EQ(area->GetLineCount(), 1);
    EXPECT_FLOAT_EQ(area->GetWidth(), width);
    area->SetMultiline(true);
    EXPECT_EQ(area->GetLineCount(), 3);

    // What is drawn is the layout of the bounds the area has now; a layout dropped with its
    // textures is made again.
    area->SetWidth(400.0f, 0.0f, 0.0f);
    ASSERT_EQ(area->GetLineCount(), 1);
    // This drops the layout just before drawing, so DrawTextArea has to build it again from the
    // current bounds of 400.
    area->Invalidate();
    painter->DrawTextArea(operation, area, PointI{0, 0});
    Read();
    // Starting at -1 makes an empty frame fail the check on the right edge; the check on the
    // bottom alone would let it pass.
    std::int32_t inkRight = -1;
    std::int32_t inkBottom = -1;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            if (At(x, y) != kBackgroundPixel)
            {
                inkRight = std::max(inkRight, x);
                inkBottom = std::max(inkBottom, y);
            }
    // Ink past x 100 rules out the layout wrapped at 80, and ink that ends within two line
    // advances rules out three lines.
    EXPECT_GT(inkRight, 100);
    EXPECT_LT(inkBottom, 2 * folder.Size(fonts, "DejaVuSans.ttf", 16)->GetLineAdvance());
}

// One frame of everything, for a look by eye (VELMOR_FRAME_DUMP names the raw RGBA file).
TEST_F(PainterDisplayTest, SceneFrame)
{
    Testing::FontFolder folder;
    FontManager* fonts = GC::New<FontManager>(folder.fileSystem, 1.0f);
    Painter::TextArea* area = GC::New<Painter::TextArea>();
    area->SetFont(folder.Size(fonts, "DejaVuSans.ttf", 14));
    area->SetText(u"Painter: clipped child,\ntiles and text");
    area->SetWidth(200.0f, 0.0f, 0.0f);

    painter->FillRectangle(RectI{10, 230, 10, 150}, operation, Color::FromArgb(255, 60, 60, 60));
    painter->DrawRectangleOutline(RectI{10, 230, 10, 150}, operation, Color::FromArgb(255, 255, 255, 255));
    painter->PushClippedOffset(PointI{20, 20}, RectI{0, 100, 0, 60});
    painter->PushChildClip();
    painter->FillRectangle(RectI{0, 100, 0, 60}, operation, Color::FromArgb(255, 0, 0, 160));
    // The child's origin is (80, 50) and its box would reach (160, 100), but the parent's clip
    // ends at (120, 80), so pixels 80 to 119 by 50 to 79 remain.
    painter->PushClippedOffset(PointI{60, 30}, RectI{0, 80, 0, 50});
    painter->FillRectangle(RectI{0, 80, 0, 50}, operation, Color::FromArgb(255, 200, 0, 0));
    painter->Pop();
    painter->PopChildClip();
    painter->Pop();
    // Drawn after the clips are popped, so it blends over both the red child and the grey around
    // it.
    painter->FillRectangle(RectI{90, 200, 40, 70}, operation, Color::FromArgb(128, 255, 255, 0));
    painter->DrawImageRegion(tile, operation, RectF{130, 215, 20, 45});
    painter->PushOffset(20, 95);
    painter->DrawTextArea(operation, area);
    painter->Pop();
    Read();
    // The outline lies on the first row and column of the rectangle itself, not outside it.
    EXPECT_EQ(At(10, 10), Rgba(255, 255, 255));
    // Row 75 is below the yellow box, which ends at 70, so this pixel is pure red. In the same row
    // x 120 is the first pixel past the parent's clip and shows the grey again.
    EXPECT_EQ(At(85, 75), Rgba(200, 0, 0));
    EXPECT_EQ(At(120, 75), Rgba(60, 60, 60));
    DumpFrame(*window);
}

} // namespace
} // namespace Corvanth
