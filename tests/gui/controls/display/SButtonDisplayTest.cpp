// Skinned buttons in a real window, with skin art of the test's own (one flat colour per face and
// part, so that every piece's place and state is read back from the frame): their fixed height and
// measured widths, the caps and tiled middle, the faces chosen by press and glow, the icon, the
// centred text and hot-key text, and what a layout may and may not say.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "gui/Element.h"
#include "gui/controls/SButton.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::Near;
using Testing::Rgba;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <SButton Key="Empty" X="10" Y="10" />
  <SButton Key="Icon" X="50" Y="10" Icon="Gui/Art/Test/Icon40.png" />
  <SButton Key="Auto" X="10" Y="50" Text="OK" HotkeyText="F1" DisplayFocusImages="True" />
  <SButton Key="Fixed" X="10" Y="90" Width="80" Text="OK" />
  <SButton Key="Part" X="10" Y="130" Icon="Gui/Art/Test/Sheet.png" IconSX="8" IconSY="4" IconWidth="8" />
  <SButton Key="NoIcon" X="200" Y="130" IconWidth="8" IconHeight="5" Text="No icon" />
</Gui>
)";

// One colour per face and part: red for the part, green for the glow, blue for the press. The
// reduction of "@4x" art may round a channel between 0 and 255 by one, so they are compared near.
std::uint32_t FaceColor(bool pressed, bool glow, std::int32_t part)
{
    return Rgba(part < 0 ? 255 : part == 0 ? 128 : 0, glow ? 255 : 0, pressed ? 255 : 64);
}

class SButtonDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    SButtonDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        for (bool pressed : {false, true})
            for (bool glow : {false, true})
                for (std::int32_t part : {-1, 0, 1})
                {
                    // "@4x" art: four image pixels per unit; caps 20 wide, the middle 32.
                    const std::string name = std::string("Gui/Art/Skin/Button") +
                                             (pressed ? "-Pressed" : "") + (glow ? "-Glow" : "") +
                                             (part < 0    ? "-L"
                                              : part == 0 ? "-M"
                                                          : "-R") +
                                             "@4x.png";
                    WriteImage(name, (part == 0 ? 32 : 20) * 4, 30 * 4, FaceColor(pressed, glow, part));
                }
        WriteImage("Gui/Art/Test/Icon40.png", 40, 16, kIconColor);
        WriteImage("Gui/Art/Test/Icon16.png", 16, 16, kIconColor);
        WriteImage("Gui/Art/Test/Sheet.png", 32, 16, kIconColor);
    }

    SButton* AddButton(float x, float y, float width)
    {
        auto* button = GC::New<SButton>(desktop);
        button->SetPosition(PointF{x, y});
        button->SetWidth(width);
        return button;
    }

public:
    // Public, so that a table of steps can name them.

protected:
    // The bounding box of the pixels in [x0, x1) x [y0, y1) that are near none of the given colours.
    struct Ink
    {
        std::int32_t left = 1 << 20;
        std::int32_t right = -1;
        std::int32_t top = 1 << 20;
        std::int32_t bottom = -1;
        bool Found() const { return right >= 0; }
    };
    Ink InkIn(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
              const std::vector<std::uint32_t>& faces) const
    {
        Ink ink;
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                if (std::none_of(faces.begin(), faces.end(),
                                 [&](std::uint32_t face) { return static_cast<bool>(Near(At(x, y), face)); }))
                {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x + 1);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y + 1);
                }
        return ink;
    }

    static constexpr std::uint32_t kIconColor = 0xFF20C0E0u;
};

TEST_F(SButtonDisplayTest, HeightIsFixedAndWidthFollowsIconAndText)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    manager->UpdateLayout();
    struct Case
    {
        const char* key;
        float width;
    };
    auto* autoButton = Find<SButton>(keys, "Auto");
    ASSERT_NE(autoButton, nullptr);
    const float text = autoButton->MeasureUnbounded().width;
    ASSERT_GT(text, 5.0f);
    const Case cases[] = {
        // No text, no icon: square.
        {"Empty", 30.0f},
        // An icon alone: its width and 12.
        {"Icon", 52.0f},
        // Text: both caps' widths around the text.
        {"Auto", 40.0f + text},
        {"Fixed", 80.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        auto* button = Find<SButton>(keys, c.key);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetClientWidth(), c.width);
        EXPECT_EQ(button->GetClientHeight(), 30.0f);
        EXPECT_EQ(button->GetTypeName(), "SButton");
        // A skinned button never shows the focus images, whatever its layout says.
        EXPECT_FALSE(button->GetDisplayFocusImages());
    }
    EXPECT_EQ(autoButton->GetHotkeyText(), u"F1");
    EXPECT_EQ(autoButton->GetDebugText(), u"Text: OK");

    ExpectThrowText<NullPointerException>([] { GC::New<SButton>(nullptr); }, "##variable: Must not be null.");
    // A parent outside any tree has no manager to style the button: it is taken out again.
    auto* loose = GC::New<ContainerControl>();
    EXPECT_THROW(GC::New<SButton>(loose), NotSupportedException);
    EXPECT_EQ(loose->GetChildCount(), 0u);
}

TEST_F(SButtonDisplayTest, LayoutHeightIsRefused)
{
    data.WriteFile("Gui/Forms/Tall/Layout.xml", R"(<Gui><SButton Height="30" Text="Tall" /></Gui>)");
    const std::size_t children = desktop->GetChildCount();
    ExpectThrowText<BadImageFormatException>(
        [&] { Element::FromFile("Gui/Forms/Tall/Layout.xml", desktop); },
        "SButtons cannot have a Height attribute. Their height is fixed.");
    EXPECT_EQ(desktop->GetChildCount(), children);
}

TEST_F(SButtonDisplayTest, CapsOverlapOnNarrowButtonsAndTheMiddleTilesBetween)
{
    struct Case
    {
        std::int32_t width;
        // The left cap up to here, then the middle up to rightStart, then the right cap.
        std::int32_t leftEnd;
        std::int32_t rightStart;
    };
    const Case cases[] = {
        // The right cap is drawn over the left one; no middle at all.
        {30, 10, 10},
        {40, 20, 20},
        {41, 20, 21},
        // Past one 32-unit tile of the middle.
        {120, 20, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        SButton* button = AddButton(20, 40, static_cast<float>(c.width));
        PaintFrame();
        for (std::int32_t y : {40, 69})
            for (std::int32_t x = 0; x < c.width; ++x)
            {
                const std::int32_t part = x < c.leftEnd ? -1 : x < c.rightStart ? 0 : 1;
                ASSERT_TRUE(Near(At(20 + x, y), FaceColor(false, false, part))) << x << ", " << y;
            }
        EXPECT_EQ(At(20 + c.width, 50), kBackground);
        EXPECT_EQ(At(25, 70), kBackground);
        Element::RemoveChild(desktop, button);
    }
}

TEST_F(SButtonDisplayTest, FacesFollowGlowAndPress)
{
    SButton* button = AddButton(40, 40, 100);
    struct Step
    {
        const char* name;
        Mouse event;
        float x;
        bool pressed;
        bool glow;
    };
    const Step steps[] = {
        {"away", Mouse::Move, 300, false, false},
        {"under the mouse", Mouse::Move, 90, false, true},
        {"pressed under the mouse", Mouse::Press, 90, true, true},
        {"held and dragged off", Mouse::Move, 300, true, false},
        {"released away, focused", Mouse::Release, 300, false, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        Send(step.event, step.x, 55);
        PaintFrame();
        EXPECT_TRUE(Near(At(45, 55), FaceColor(step.pressed, step.glow, -1)));
        EXPECT_TRUE(Near(At(90, 55), FaceColor(step.pressed, step.glow, 0)));
        EXPECT_TRUE(Near(At(135, 55), FaceColor(step.pressed, step.glow, 1)));
    }
    EXPECT_EQ(manager->GetFocusedElement(), button);

    // Faces are fetched once and again only after the skin is invalidated.
    EXPECT_FALSE(button->IsSkinDirty());
    button->InvalidateSkin();
    EXPECT_TRUE(button->IsSkinDirty());
    PaintFrame();
    EXPECT_FALSE(button->IsSkinDirty());
}

TEST_F(SButtonDisplayTest, AutoWidthFollowsATextChange)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    manager->UpdateLayout();
    auto* autoButton = Find<SButton>(keys, "Auto");
    auto* fixed = Find<SButton>(keys, "Fixed");
    ASSERT_TRUE(autoButton && fixed);
    const float before = autoButton->GetClientWidth();

    for (SButton* button : {autoButton, fixed})
        button->SetText(u"A caption much longer than before");
    manager->UpdateLayout();
    const float text = autoButton->MeasureUnbounded().width;
    EXPECT_GT(text, before);
    EXPECT_EQ(autoButton->GetClientWidth(), 40.0f + text);
    EXPECT_EQ(fixed->GetClientWidth(), 80.0f);
}

TEST_F(SButtonDisplayTest, IconSitsCentredAloneAndLeftOfText)
{
    struct Case
    {
        const char* name;
        const char16_t* text;
        float width;
        // The icon's top-left corner from the button's.
        std::int32_t left;
        std::int32_t top;
    };
    const Case cases[] = {
        // Centre (width / 2 - 1, 15), less half the icon, then one right and one up.
        {"alone", u"", 30, 7, 6},
        {"alone on a wide button", u"", 60, 22, 6},
        // With text the centre is at x 15 for an icon up to 24 wide.
        {"with text", u"Go", 90, 8, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SButton* button = AddButton(20, 40, c.width);
        button->SetIcon("Gui/Art/Test/Icon16.png");
        button->SetText(c.text);
        PaintFrame();
        const std::int32_t x = 20 + c.left;
        const std::int32_t y = 40 + c.top;
        EXPECT_EQ(At(x, y), kIconColor);
        EXPECT_EQ(At(x + 15, y + 15), kIconColor);
        EXPECT_NE(At(x - 1, y), kIconColor);
        EXPECT_NE(At(x, y - 1), kIconColor);
        EXPECT_NE(At(x + 16, y + 15), kIconColor);
        EXPECT_NE(At(x + 15, y + 16), kIconColor);
        Element::RemoveChild(desktop, button);
    }
}

TEST_F(SButtonDisplayTest, TextIsCentredAndTheHotkeyEndsSevenUnitsFromTheRight)
{
    SButton* button = AddButton(20, 40, 160);
    button->SetText(u"Centre");
    PaintFrame();
    const std::vector<std::uint32_t> faces{FaceColor(false, false, -1), FaceColor(false, false, 0),
                                           FaceColor(false, false, 1)};
    const Ink text = InkIn(20, 180, 40, 70, faces);
    ASSERT_TRUE(text.Found());
    // Centred across the whole button (the caps included), within the rounding of the glyphs.
    EXPECT_NEAR((text.left + text.right) / 2.0, 100.0, 2.0);
    // Two units above the middle of the 30-unit face.
    EXPECT_NEAR((text.top + text.bottom) / 2.0, 40 + 15 - 2, 3.0);

    button->SetHotkeyText(u"F1");
    PaintFrame();
    // The hot-key text in the right part, at the bottom, ending 7 units from the right edge.
    const Ink hotkey = InkIn(140, 180, 40, 70, faces);
    ASSERT_TRUE(hotkey.Found());
    EXPECT_LE(hotkey.right, 180 - 7);
    EXPECT_GE(hotkey.right, 180 - 7 - 3);
    EXPECT_GT(hotkey.top, 50);
    // Drawn at half intensity, so no pixel is as bright as the text's.
    std::uint32_t brightest = 0;
    for (std::int32_t y = hotkey.top; y < hotkey.bottom; ++y)
        for (std::int32_t x = hotkey.left; x < hotkey.right; ++x)
            brightest = std::max(brightest, At(x, y) & 0xFFu);
    EXPECT_LT(brightest, 200u);

    button->SetHotkeyText(u"");
    EXPECT_EQ(button->GetHotkeyTextArea(), nullptr);
    PaintFrame();
    EXPECT_FALSE(InkIn(140, 180, 40, 70, faces).Found());
}

TEST_F(SButtonDisplayTest, SelectedTintsTheFaceAndDimmedHalvesTextAndIcon)
{
    SButton* button = AddButton(20, 40, 60);
    button->SetIcon("Gui/Art/Test/Icon16.png");
    button->SetSelected(true);
    button->SetDimmed(true);
    EXPECT_TRUE(button->IsSelected() && button->IsDimmed());
    PaintFrame();
    // Multiplied by the text boxes' selection colour.
    const Color selection = manager->GetColor("Selection");
    const std::uint32_t face = FaceColor(false, false, 0);
    const auto tinted = [&](std::uint32_t shift, std::uint8_t by)
    { return static_cast<std::uint8_t>(((face >> shift) & 0xFFu) * by / 255); };
    EXPECT_TRUE(
        Near(At(48, 42), Rgba(tinted(0, selection.r), tinted(8, selection.g), tinted(16, selection.b))));
    // The icon at half intensity over the tinted face: no longer its own colour.
    EXPECT_NE(At(20 + 22, 40 + 6), kIconColor);
    EXPECT_EQ(button->GetTextBlitter(), manager->GetHalfBlitter());
    EXPECT_EQ(button->GetIconBlitter(), manager->GetHalfBlitter());

    button->SetSelected(false);
    button->SetDimmed(false);
    PaintFrame();
    EXPECT_TRUE(Near(At(48, 42), face));
    EXPECT_EQ(At(20 + 22, 40 + 6), kIconColor);
}

TEST_F(SButtonDisplayTest, IconAttributesChooseThePartOfTheImage)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* part = Find<SButton>(keys, "Part");
    auto* noIcon = Find<SButton>(keys, "NoIcon");
    ASSERT_TRUE(part && noIcon);
    ASSERT_TRUE(part->HasIcon());
    EXPECT_EQ(part->GetIconSourceX(), 8.0f);
    EXPECT_EQ(part->GetIconSourceY(), 4.0f);
    EXPECT_EQ(part->GetIconWidth(), 8.0f);
    // Not given: the image's own height.
    EXPECT_EQ(part->GetIconHeight(), 16.0f);
    // Without "Icon" the numbers alone change nothing.
    EXPECT_FALSE(noIcon->HasIcon());
    EXPECT_EQ(noIcon->GetIconWidth(), 0.0f);
    EXPECT_EQ(noIcon->GetIconHeight(), 0.0f);

    data.WriteFile("Gui/Forms/Missing/Layout.xml", R"(<Gui><SButton Icon="Gui/Art/Test/None.png" /></Gui>)");
    ExpectThrowText<FileNotFoundException>([&]
                                           { Element::FromFile("Gui/Forms/Missing/Layout.xml", desktop); },
                                           "File 'Gui/Art/Test/None.png' was not found.");
}

} // namespace
} // namespace Corvanth
