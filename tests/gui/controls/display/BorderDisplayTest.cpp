// Skinned borders and dividers drawn in a real window from art of the test's own, one flat colour
// per piece, so that every piece's place is read back from the frame.

#include "ControlsDisplayTest.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/SDivider.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Near;
using Testing::Rgba;

// Channels of 0 and 255 only, which the reduction of "@4x" art keeps exactly.
const std::uint32_t kStart = Rgba(255, 0, 0);
// The four colours differ from one another by at least one full channel, so an exact compare tells
// which piece was drawn.
const std::uint32_t kEnd = Rgba(0, 0, 255);
const std::uint32_t kCentre = Rgba(0, 255, 0);
const std::uint32_t kFill = Rgba(255, 255, 255);

class BorderDisplayTest : public Testing::ControlsDisplayTest
{
protected:
    // "@4x" art: four image pixels per unit.
    void WriteArt(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t color)
    {
        // Sizes are passed in units: a cap 8 wide and 12 high becomes an image of 32 by 48 pixels.
        WriteImage(name, width * 4, height * 4, color);
    }
    // The caps are 8 and 6 units long on purpose for the checks: exchanged caps would move the
    // borders between the spans. The vertical set has the same measures with width and height
    // exchanged.
    void WriteDividerArt()
    {
        const std::string folder = "Gui/Art/Skin/Dividers/";
        WriteArt(folder + "HDiv-L@4x.png", 8, 12, kStart);
        WriteArt(folder + "HDiv-R@4x.png", 6, 12, kEnd);
        WriteArt(folder + "HDiv-M@4x.png", 40, 12, kCentre);
        WriteArt(folder + "HDiv@4x.png", 4, 12, kFill);
        WriteArt(folder + "VDiv-T@4x.png", 12, 8, kStart);
        WriteArt(folder + "VDiv-B@4x.png", 12, 6, kEnd);
        WriteArt(folder + "VDiv-M@4x.png", 12, 40, kCentre);
        WriteArt(folder + "VDiv@4x.png", 12, 4, kFill);
    }
};

TEST_F(BorderDisplayTest, DividerPlacesCapsFillAndOrnament)
{
    WriteDividerArt();
    // A span runs from its first unit up to, but not including, its last number, and the spans of
    // a case cover the whole length without a gap.
    struct Span
    {
        std::int32_t from;
        std::int32_t to;
        std::uint32_t color;
    };
    struct Case
    {
        const char* name;
        bool horizontal;
        std::int32_t length;
        std::int32_t offset;
        std::vector<Span> spans;
    };
    // The ornament is centred and then shifted: (200 - 40) / 2 + 10 = 90 to 130, and (100 - 40) /
    // 2 - 5 = 25 to 65. At length 30 it does not fit and is left out, so the fill takes everything
    // between the caps, 8 to 24.
    const Case cases[] = {
        {"200 long, ornament 40 long shifted by 10",
         true,
         200,
         10,
         {{0, 8, kStart}, {8, 90, kFill}, {90, 130, kCentre}, {130, 194, kFill}, {194, 200, kEnd}}},
        {"shorter than the ornament: the fill meets in the middle",
         true,
         30,
         0,
         {{0, 8, kStart}, {8, 24, kFill}, {24, 30, kEnd}}},
        {"vertical, shifted back",
         false,
         100,
         -5,
         {{0, 8, kStart}, {8, 25, kFill}, {25, 65, kCentre}, {65, 94, kFill}, {94, 100, kEnd}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* divider = GC::New<SDivider>(desktop, c.horizontal);
        divider->SetPosition(PointF{10, 20});
        if (c.horizontal)
            divider->SetWidth(static_cast<float>(c.length));
        else
            divider->SetHeight(static_cast<float>(c.length));
        divider->SetOffset(c.offset);
        PaintFrame();
        // Every unit along the line is read at its first and last row across, so a piece drawn too
        // thin or off its place fails at the exact spot.
        for (const Span& span : c.spans)
            for (std::int32_t along = span.from; along < span.to; ++along)
            {
                // Across the line every piece is 12 units thick.
                for (std::int32_t across : {0, 11})
                {
                    const std::int32_t x = 10 + (c.horizontal ? along : across);
                    const std::int32_t y = 20 + (c.horizontal ? across : along);
                    ASSERT_EQ(At(x, y), span.color) << along << ", " << across;
                }
            }
        // These are the first units outside the divider. For the horizontal one of 200 they give
        // (210, 25) past its end and (15, 32) just under it.
        const std::int32_t x = c.horizontal ? 10 + c.length : 22;
        const std::int32_t y = c.horizontal ? 32 : 20 + c.length;
        EXPECT_EQ(At(x, c.horizontal ? 25 : y - 1), kBackground);
        EXPECT_EQ(At(c.horizontal ? 15 : x, y), kBackground);
        // All cases use the same position, so a divider left on the desktop would still be drawn
        // in the next frame; the 200 long one would show beyond the end of the 30 long one.
        Element::RemoveChild(desktop, divider);
    }
}

TEST_F(BorderDisplayTest, FrameEdgesShadingBrightnessAndDecorativePieces)
{
    const std::string folder = "Gui/Art/Skin/Borders/";
    // Each of the eight pieces has a colour of its own, so a piece in the wrong place cannot pass
    // for its neighbour.
    const std::uint32_t upperLeft = Rgba(255, 0, 0), top = Rgba(0, 255, 0), upperRight = Rgba(0, 0, 255),
                        right = Rgba(255, 255, 0), lowerRight = Rgba(255, 0, 255), bottom = Rgba(0, 255, 255),
                        lowerLeft = Rgba(255, 255, 255), left = Rgba(0, 0, 0);
    WriteArt(folder + "IBorder-UL@4x.png", 8, 8, upperLeft);
    WriteArt(folder + "IBorder-TOP@4x.png", 8, 8, top);
    WriteArt(folder + "IBorder-UR@4x.png", 8, 8, upperRight);
    WriteArt(folder + "IBorder-RGT@4x.png", 8, 8, right);
    WriteArt(folder + "IBorder-DR@4x.png", 8, 8, lowerRight);
    WriteArt(folder + "IBorder-BOT@4x.png", 8, 8, bottom);
    WriteArt(folder + "IBorder-DL@4x.png", 8, 8, lowerLeft);
    WriteArt(folder + "IBorder-LFT@4x.png", 8, 8, left);
    // The decorative pieces are spelt without "@4x": one image pixel per unit.
    const std::uint32_t decorativeCorner = Rgba(100, 0, 0), decorativeTop = Rgba(0, 100, 0);
    // Seven pieces share a colour, while the top one differs, so that the ornament can be told
    // from the decorative corners.
    for (const char* name : {"UL", "UR", "R", "DR", "D", "DL", "L"})
        WriteImage(folder + "IBorder-" + name + "-Decorative.png", 8, 8, decorativeCorner);
    WriteImage(folder + "IBorder-U-Decorative.png", 8, 8, decorativeTop);
    WriteImage("Gui/Art/Skin/Background@4x.png", 8, 8, Rgba(100, 100, 100));

    auto* border = GC::New<SBorder>(desktop);
    border->SetPosition(PointF{20, 20});
    border->SetWidth(60);
    border->SetHeight(40);
    PaintFrame();
    // Takes coordinates from the border's upper left corner, whereas At takes them from the
    // window. With 60 by 40 units and corners of 8, the right corners start at 52 and the lower
    // ones at 32.
    const auto at = [&](std::int32_t x, std::int32_t y) { return At(20 + x, 20 + y); };
    // Top: corner, fill, centre piece (the same image here), fill, corner; pieces 8 units each.
    EXPECT_EQ(at(0, 0), upperLeft);
    EXPECT_EQ(at(7, 7), upperLeft);
    EXPECT_EQ(at(8, 3), top);
    EXPECT_EQ(at(30, 3), top);
    EXPECT_EQ(at(52, 3), upperRight);
    EXPECT_EQ(at(59, 7), upperRight);
    // Bottom, against the bottom side.
    EXPECT_EQ(at(0, 32), lowerLeft);
    EXPECT_EQ(at(30, 39), bottom);
    EXPECT_EQ(at(59, 39), lowerRight);
    // The sides between the corners.
    EXPECT_EQ(at(3, 8), left);
    EXPECT_EQ(at(3, 31), left);
    EXPECT_EQ(at(56, 20), right);
    EXPECT_EQ(at(30, 20), kBackground);
    // Window coordinates here: the border ends at 20 + 60 = 80, so 81 lies outside it.
    EXPECT_EQ(At(81, 30), kBackground);

    border->SetShaded(true);
    PaintFrame();
    // The shading alpha depends on whether the context renders in sRGB; the blend worked out below
    // is for 0xA0, the value without it.
    EXPECT_EQ(SBorder::GetShadingAlpha(), GLContext::IsUsingSrgb() ? 0xE2 : 0xA0);
    // Black at 0xA0 over the background's blue of 64.
    EXPECT_TRUE(Near(at(30, 20), Rgba(0, 0, 64 * (255 - 0xA0) / 255)));
    EXPECT_EQ(at(3, 20), left);

    // Shading goes off before brightness comes on, so that the next colour shows the effect of one
    // state alone. Against the art's grey of 100, red and green are expected at 150 and blue at
    // 100.
    border->SetShaded(false);
    border->SetBright(true);
    PaintFrame();
    EXPECT_TRUE(Near(at(30, 20), Rgba(150, 150, 100)));

    border->SetBright(false);
    border->SetDecorative(true);
    PaintFrame();
    EXPECT_EQ(at(0, 0), decorativeCorner);
    // The ornament of the top edge is decorative; the fill beside it stays plain.
    EXPECT_EQ(at(26, 3), decorativeTop);
    // The ornament is 8 units wide and centred on 60, so it covers 26 to 33 and both its ends are
    // read; 12 lies in the fill between corner and ornament.
    EXPECT_EQ(at(33, 3), decorativeTop);
    EXPECT_EQ(at(12, 3), top);
    // With shading and brightness both off again, the inside is bare background.
    EXPECT_EQ(at(30, 20), kBackground);
}

// A blend in linear light needs a higher alpha for the same visible depth, so this computes the
// expected colour through the sRGB curve and then compares the depth with that of 0xA0.
TEST_F(BorderDisplayTest, ShadingKeepsItsDepthWhenTheContextRendersInSrgb)
{
    auto* border = GC::New<SBorder>(desktop);
    border->SetPosition(PointF{20, 20});
    border->SetWidth(60);
    border->SetHeight(40);
    border->SetShaded(true);
    // This changes the context itself, and the alpha follows it at once. It is set back at the
    // end; the checks in between are EXPECTs, which carry on after a failure and so still reach
    // that line.
    GLContext::Require().SetSrgb(true);
    EXPECT_EQ(SBorder::GetShadingAlpha(), 0xE2);
    PaintFrame();
    // Black at 0xE2 over the background's blue, blended in linear light: about as dark as 0xA0
    // blended without sRGB.
    const auto linear = [](double v) { return std::pow((v / 255.0 + 0.055) / 1.055, 2.4); };
    // Both functions use only the power part of the sRGB curve, which holds for values above about
    // 10 of 255. A much darker background would need the linear part as well.
    const auto encoded = [](double v) { return 255.0 * (1.055 * std::pow(v, 1.0 / 2.4) - 0.055); };
    // Read from the frame at a point outside the border, so the expectation starts from what the
    // context really stored. Blue is the third byte, hence the shift by 16.
    const double background = (At(200, 200) >> 16) & 0xFF;
    const double shaded = encoded(linear(background) * (255 - 0xE2) / 255.0);
    EXPECT_TRUE(Near(At(50, 40), Rgba(0, 0, static_cast<std::uint8_t>(std::lround(shaded)))));
    // Without sRGB, 95 / 255, about 0.37, of the background remains. At 0xE2 only 29 / 255 of the
    // linear light does, but once encoded the ratio must come within 0.05 of 0.37. The division
    // needs a background with some blue in it.
    EXPECT_LT(std::abs(shaded / background - (255.0 - 0xA0) / 255.0), 0.05);
    GLContext::Require().SetSrgb(false);
    EXPECT_EQ(SBorder::GetShadingAlpha(), 0xA0);
}

} // namespace
} // namespace Corvanth
