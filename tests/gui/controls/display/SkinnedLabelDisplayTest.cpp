// Skinned labels and experience bars in a real window, with skin art of the test's own (one flat
// colour per piece, each piece of its own width, so that every piece's place is read back from the
// frame): the plate's pieces by decal and style, the header mode, the text insets, the minimum
// heights, and the filled and empty sets of the bar around its progress.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "gui/Element.h"
#include "gui/controls/SExpBar.h"
#include "gui/controls/SLabel.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgba;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <SLabel Key="Plain" X="10" Y="10" Width="100" Text="Title" SingleLine="True" />
  <SLabel Key="Stat" X="10" Y="50" Decal="Stat" Text="Stat" />
  <SHeader Key="Header" X="10" Y="90" Width="100" Text="Title" SingleLine="True" />
  <SLabel Key="Decorative" X="150" Y="10" Width="100" Decorative="True" Text="Deco" />
  <SExpBar Key="Half" X="10" Y="130" Width="110" Type="Experience" Progress="0.5" />
  <SExpBar Key="Over" X="10" Y="170" Width="110" Type="Experience" Progress="1.7" />
  <SExpBar Key="Under" X="150" Y="170" Width="110" Type="Experience" Progress="-0.3" />
  <SExpBar Key="Narrow" X="150" Y="130" Width="12" Type="Experience" Progress="0.5" />
</Gui>
)";

// Channels of 0 and 255 only, which the reduction of "@4x" art keeps exactly.
const std::uint32_t kLeft = Rgba(255, 0, 0);
const std::uint32_t kMiddle = Rgba(0, 255, 0);
const std::uint32_t kRight = Rgba(0, 0, 255);
const std::uint32_t kDecorativeLeft = Rgba(255, 255, 0);
const std::uint32_t kDecorativeRight = Rgba(0, 255, 255);
const std::uint32_t kDecal = Rgba(255, 0, 255);
const std::uint32_t kIcon = Rgba(255, 255, 255);

// The bar's pieces: left, right, middle, body of the filled and the empty set.
const std::uint32_t kFilled[] = {Rgba(255, 0, 0), Rgba(0, 0, 255), Rgba(255, 255, 255), Rgba(0, 255, 0)};
const std::uint32_t kEmpty[] = {Rgba(255, 255, 0), Rgba(0, 255, 255), Rgba(255, 0, 255), Rgba(0, 0, 0)};
enum BarPiece
{
    BarLeft,
    BarRight,
    BarMiddle,
    BarBody,
};

class SkinnedLabelDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    SkinnedLabelDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        const std::string skin = "Gui/Art/Skin/";
        WriteArt(skin + "Text-L@4x.png", 20, 24, kLeft);
        WriteArt(skin + "Text-M@4x.png", 20, 24, kMiddle);
        WriteArt(skin + "Text-R@4x.png", 20, 24, kRight);
        WriteArt(skin + "Text-L-Decorative@4x.png", 22, 24, kDecorativeLeft);
        WriteArt(skin + "Text-R-Decorative@4x.png", 18, 24, kDecorativeRight);
        WriteArt(skin + "Text-L-Circle@4x.png", 28, 28, kDecal);
        WriteArt(skin + "Text-L-Shield@4x.png", 30, 28, kDecal);
        WriteArt(skin + "Text-L-Stat@4x.png", 26, 28, kDecal);
        const char* suffixes[] = {"-L", "-R", "-M", ""};
        const std::uint32_t widths[] = {8, 8, 16, 8};
        for (int piece = 0; piece < 4; ++piece)
        {
            WriteArt(skin + "ExpBars/Experience" + suffixes[piece] + "@4x.png", widths[piece], 32,
                     kFilled[piece]);
            WriteArt(skin + "ExpBars/Empty" + suffixes[piece] + "@4x.png", widths[piece], 32, kEmpty[piece]);
        }
        WriteImage("Gui/Art/Test/Icon.png", 6, 6, kIcon);
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    }

    void WriteArt(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t color)
    {
        WriteImage(name, width * 4, height * 4, color);
    }

    // The columns [x0, x1) of the text's ink on row band [y0, y1): pixels near none of colours.
    std::pair<std::int32_t, std::int32_t> InkColumns(std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                                     std::int32_t y1,
                                                     const std::vector<std::uint32_t>& colours)
    {
        std::int32_t left = x1;
        std::int32_t right = x0;
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                if (std::find(colours.begin(), colours.end(), At(x, y)) == colours.end())
                {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
        return {left, right};
    }

    ElementKeyMap keys;
};

TEST_F(SkinnedLabelDisplayTest, PlateSetsTheMinimumHeightAndHeaderModeFromTheElementName)
{
    manager->UpdateLayout();
    auto* plain = Find<SLabel>(keys, "Plain");
    auto* stat = Find<SLabel>(keys, "Stat");
    auto* header = Find<SLabel>(keys, "Header");
    ASSERT_TRUE(plain && stat && header);
    // One line of a 10-point font is lower than either plate.
    EXPECT_EQ(plain->GetClientHeight(), 24.0f);
    EXPECT_EQ(stat->GetClientHeight(), 28.0f);
    EXPECT_EQ(stat->GetDecal(), "Stat");
    EXPECT_FALSE(plain->IsHeader());
    EXPECT_TRUE(header->IsHeader());
    EXPECT_EQ(header->GetTypeName(), "SLabel");
    EXPECT_TRUE(Find<SLabel>(keys, "Decorative")->IsDecorative());
    EXPECT_TRUE(plain->HasFlag(Element::Transparent));

    // A decoration change measures the label again.
    plain->SetDecal("Circle");
    manager->UpdateLayout();
    EXPECT_EQ(plain->GetClientHeight(), 28.0f);
    plain->SetDecal("");
    manager->UpdateLayout();
    EXPECT_EQ(plain->GetClientHeight(), 24.0f);
}

TEST_F(SkinnedLabelDisplayTest, TextInsetsFollowDecalStyleAndIcon)
{
    struct Case
    {
        const char* decal;
        bool decorative;
        bool icon;
        float left;
        float right;
    };
    // Left pieces: plain 20, decorative 22, Circle 28, Shield 30, Stat 26 wide; right pieces:
    // plain 20, decorative 18.
    const Case cases[] = {
        {"", false, false, 20 + 1 - 15, -20 + 15},
        {"", true, false, 22 - 12, -18 + 11},
        {"Circle", false, false, 28 - 4, -20 + 15},
        {"Shield", false, false, 30 - 5, -20 + 15},
        {"Stat", true, false, 26 - 4, -18 + 11},
        // An icon on a plain or decorative end pushes the text right; a decal holds it itself.
        {"", false, true, 6 + 17, -5},
        {"", true, true, 10 + 16, -7},
        {"Circle", false, true, 24, -5},
    };
    auto* label = Find<SLabel>(keys, "Plain");
    ASSERT_NE(label, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.decal) + (c.decorative ? " decorative" : "") + (c.icon ? " icon" : ""));
        label->SetDecal(c.decal);
        label->SetDecorative(c.decorative);
        label->SetIcon(c.icon ? "Gui/Art/Test/Icon.png" : "");
        float left = 0.0f;
        float right = 0.0f;
        label->GetTextInsets(left, right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(label->GetTextInsetWidth(), c.left - c.right);
    }
}

TEST_F(SkinnedLabelDisplayTest, PlatePiecesAndIconDrawWhereTheirDecalPutsThem)
{
    auto* stat = Find<SLabel>(keys, "Stat");
    stat->SetIcon("Gui/Art/Test/Icon.png");
    PaintFrame();
    // Plain: one unit in, the left piece 20 wide, the middle tiled up to the right piece.
    EXPECT_EQ(At(10, 15), kBackground);
    EXPECT_EQ(At(11, 10), kLeft);
    EXPECT_EQ(At(30, 33), kLeft);
    EXPECT_EQ(At(31, 10), kMiddle);
    EXPECT_EQ(At(89, 33), kMiddle);
    EXPECT_EQ(At(90, 10), kRight);
    EXPECT_EQ(At(109, 33), kRight);
    EXPECT_EQ(At(110, 15), kBackground);
    // Decorative: flush left.
    EXPECT_EQ(At(150, 15), kDecorativeLeft);
    EXPECT_EQ(At(172, 15), kMiddle);
    EXPECT_EQ(At(231, 15), kMiddle);
    EXPECT_EQ(At(232, 15), kDecorativeRight);
    // A decal two units higher, and the icon centred on it at (14, 16) from there.
    const float statWidth = stat->GetClientWidth();
    EXPECT_EQ(At(10, 48), kDecal);
    EXPECT_EQ(At(10, 47), kBackground);
    EXPECT_EQ(At(10 + static_cast<std::int32_t>(statWidth) - 1, 50), kRight);
    // Its top-left corner at centre - (3, 3) + (1, -1).
    EXPECT_EQ(At(10 + 14 - 2, 50 - 2 + 16 - 4), kIcon);
    EXPECT_EQ(At(10 + 14 + 3, 50 - 2 + 16 + 1), kIcon);
    EXPECT_EQ(At(10 + 14 - 3, 50 - 2 + 16 - 4), kDecal);
    EXPECT_EQ(At(10 + 14 + 4, 50 - 2 + 16 + 1), kDecal);

    // Switching the style changes the pieces at the next paint.
    Find<SLabel>(keys, "Plain")->SetDecorative(true);
    PaintFrame();
    EXPECT_EQ(At(10, 15), kDecorativeLeft);
    EXPECT_EQ(At(100, 15), kDecorativeRight);
}

TEST_F(SkinnedLabelDisplayTest, HeaderDrawsNoPlateAndPutsTheTextWhereTheLabelHasIt)
{
    PaintFrame();
    const std::vector<std::uint32_t> plate{kLeft, kMiddle, kRight};
    const std::vector<std::uint32_t> none{kBackground};
    std::vector<std::uint32_t> plateOrNone = plate;
    plateOrNone.push_back(kBackground);
    for (std::int32_t x = 0; x < 100; x += 3)
        for (std::int32_t y = 0; y < 24; y += 23)
            ASSERT_TRUE(std::find(plate.begin(), plate.end(), At(10 + x, 90 + y)) == plate.end())
                << x << ", " << y;
    const auto label = InkColumns(10, 110, 10, 34, plateOrNone);
    const auto header = InkColumns(10, 110, 90, 114, none);
    ASSERT_LT(label.first, label.second);
    // The same text from the same inset, so the same columns (the faintest edge pixels may blend
    // into either ground unseen).
    EXPECT_NEAR(header.first, label.first, 1);
    EXPECT_NEAR(header.second, label.second, 1);
    // Six units in (the glyph may reach a little left of its pen).
    EXPECT_NEAR(label.first, 10 + 6, 2);
}

TEST_F(SkinnedLabelDisplayTest, ExperienceBarFillsUpToItsProgress)
{
    struct Span
    {
        std::int32_t from;
        std::int32_t to;
        std::uint32_t color;
    };
    struct Case
    {
        const char* key;
        float progress;
        std::vector<Span> spans;
    };
    // 110 wide: the filled set's middle at 47..63 and right piece at 102..110, the same for the
    // empty set; the fill ends at (110 - 10) x progress + 5.
    const Case cases[] = {
        {"Half",
         0.5f,
         {{0, 8, kFilled[BarLeft]},
          {8, 47, kFilled[BarBody]},
          {47, 55, kFilled[BarMiddle]},
          {55, 63, kEmpty[BarMiddle]},
          {63, 102, kEmpty[BarBody]},
          {102, 110, kEmpty[BarRight]}}},
        // Clamped to 1: the last five units still show the empty set.
        {"Over",
         1.0f,
         {{63, 102, kFilled[BarBody]}, {102, 105, kFilled[BarRight]}, {105, 110, kEmpty[BarRight]}}},
        // Clamped to 0: the first five units still show the filled set.
        {"Under", 0.0f, {{0, 5, kFilled[BarLeft]}, {5, 8, kEmpty[BarLeft]}, {8, 47, kEmpty[BarBody]}}},
        // Narrower than the middle piece: no middle; the right piece over the left one.
        {"Narrow", 0.5f, {{0, 4, kFilled[BarLeft]}, {4, 6, kFilled[BarRight]}, {6, 12, kEmpty[BarRight]}}},
    };
    PaintFrame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        auto* bar = Find<SExpBar>(keys, c.key);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetProgress(), c.progress);
        EXPECT_EQ(bar->GetClientHeight(), 32.0f);
        const auto x0 = static_cast<std::int32_t>(bar->GetLocation().x);
        const auto y0 = static_cast<std::int32_t>(bar->GetLocation().y);
        for (const Span& span : c.spans)
            for (std::int32_t x = span.from; x < span.to; ++x)
                for (std::int32_t y : {0, 31})
                    ASSERT_EQ(At(x0 + x, y0 + y), span.color) << x << ", " << y;
        EXPECT_EQ(At(x0 + static_cast<std::int32_t>(bar->GetClientWidth()), y0 + 5), kBackground);
        EXPECT_EQ(At(x0 + 3, y0 + 32), kBackground);
    }
}

TEST_F(SkinnedLabelDisplayTest, ExperienceBarClampsSizesAndTakesNoMouse)
{
    auto* bar = GC::New<SExpBar>(desktop);
    EXPECT_TRUE(bar->HasFlag(Element::Unpickable));
    struct Case
    {
        float set;
        float progress;
    };
    const Case cases[] = {
        {0.25f, 0.25f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases)
    {
        bar->SetProgress(c.set);
        EXPECT_EQ(bar->GetProgress(), c.progress) << c.set;
    }
    // 32 high whatever it is offered.
    bar->Measure(SizeF{70.0f, 200.0f});
    EXPECT_EQ(bar->GetDesiredSize().width, 70.0f);
    EXPECT_EQ(bar->GetDesiredSize().height, 32.0f);

    // A type whose art is missing fails at the paint that needs it.
    bar->SetType("Missing");
    Testing::ExpectThrowText<FileNotFoundException>(
        [&] { bar->Paint(manager->GetPainter()); },
        "File 'Gui/Art/Skin/ExpBars/Missing-L@4x.png' was not found.");
    Testing::ExpectThrowText<NullPointerException>([&] { bar->Paint(nullptr); },
                                                   "##variable: Must not be null.");
}

} // namespace
} // namespace Corvanth
