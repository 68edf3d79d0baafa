// Pictures, buttons, borders and dividers read from a layout file through the element registry,
// drawn with the sample skin art in a real window: what each element name makes, the attributes
// each reader takes, a layout script bound to a button's click, and one frame of all of them.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "gui/ControlTestSupport.h"
#include "gui/Element.h"
#include "gui/controls/Button.h"
#include "gui/controls/Picture.h"
#include "gui/controls/RegisterGuiElements.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/SDivider.h"
#include "gui/controls/ToolTip.h"
#include "media/sound/SoundManager.h"
#include "media/sound/SoundSystem.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgba;
using Lines = std::vector<std::string>;

// The script of Plain names Counter, which stands further down, so the click test also covers a
// reference to an element not yet read. The positions matter: the mouse points and the pixels in
// the tests are worked out from them by hand.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <Picture Key="Tiles" X="8" Y="8" Width="70" Height="40" TileX="True" TileY="True"
           ImageSource="minicons:arrow-up@4x.png" />
  <Picture Key="Solid" X="90" Y="8" ImageSource="Gui/Art/Skin/CheckBox (checked)@4x.png" SX="2" SY="3"
           Transparent="False" />
  <Button Key="Plain" X="120" Y="8" Width="32" Height="30" ImageSource="Gui/Art/Skin/Button-M@4x.png"
          HoverImageSource="Gui/Art/Skin/Button-Glow-M@4x.png" PressedImageSource="Gui/Art/Skin/Button-Pressed-M@4x.png">
    <Event Name="ButtonClick">
      <ButtonClick Key="Counter" />
    </Event>
  </Button>
  <Button Key="Held" X="160" Y="8" Width="32" Height="30" ImageSource="Gui/Art/Skin/Button-M@4x.png"
          PressedImageSource="Gui/Art/Skin/Button-Pressed-M@4x.png" MultiClick="True" ClickSound="Sounds/Click.wav" />
  <Button Key="Counter" X="200" Y="8" Width="16" Height="16" DisplayFocusImages="True"
          GlowImageSource="" />
  <Border Key="Panel" X="8" Y="60" Width="140" Height="80" Bright="True">
    <Picture Key="Inside" ImageSource="Gui/Art/Icons/Mini/copy@4x.png" />
  </Border>
  <ListBorder Key="List" X="160" Y="60" Width="120" Height="80" Shaded="True" />
  <TextBoxBorder Key="Text" X="8" Y="150" Width="100" Height="24" Decorative="True" />
  <HDivider Key="Line" X="8" Y="190" Width="200" Offset="10" />
  <VDivider Key="Column" X="290" Y="8" Height="200" />
</Gui>
)";

// Only hands the layout to the base fixture. Each test then loads it from
// Gui/Forms/Test/Layout.xml and gets fresh elements.
class LayoutDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    LayoutDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}
};

// Reads the properties back without drawing or layout, so a failure here points at the readers of
// the attributes.
TEST_F(LayoutDisplayTest, ElementNamesMakeTheirControlsWithTheirAttributes)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);

    auto* tiles = Find<Picture>(keys, "Tiles");
    ASSERT_NE(tiles, nullptr);
    EXPECT_TRUE(tiles->GetTileX() && tiles->GetTileY());
    EXPECT_NE(tiles->GetImage(), nullptr);
    // Tiles does not mention transparency, so this is the default; Solid below turns it off.
    EXPECT_TRUE(tiles->HasFlag(Element::Transparent));
    auto* solid = Find<Picture>(keys, "Solid");
    ASSERT_NE(solid, nullptr);
    // SX and SY of the layout arrive as the source position within the image.
    EXPECT_EQ(solid->GetSourceX(), 2);
    EXPECT_EQ(solid->GetSourceY(), 3);
    EXPECT_FALSE(solid->HasFlag(Element::Transparent));
    EXPECT_EQ(solid->GetTypeName(), "Picture");

    auto* plain = Find<Button>(keys, "Plain");
    auto* held = Find<Button>(keys, "Held");
    auto* counter = Find<Button>(keys, "Counter");
    // Stops here if one of the three is missing, since each is used below without a further check.
    ASSERT_TRUE(plain && held && counter);
    // Any state image turns the focus images off unless the layout asks for them.
    EXPECT_FALSE(plain->GetDisplayFocusImages());
    EXPECT_TRUE(counter->GetDisplayFocusImages());
    EXPECT_FALSE(plain->IsMultiClick());
    EXPECT_TRUE(held->IsMultiClick());
    EXPECT_EQ(held->GetClickSound(), "Sounds/Click.wav");
    // Plain names no sound and falls back to the default of the manager, while Held keeps its own.
    EXPECT_EQ(plain->GetClickSound(), manager->GetDefaultClickSound());

    // What one border element is expected to become. The three cases set a different flag each, so
    // a flag read into the wrong property shows up in two checks.
    struct BorderCase
    {
        const char* key;
        // Compared with the left side only.
        float padding;
        bool bright;
        bool shaded;
        bool decorative;
    };
    // Border, ListBorder and TextBoxBorder all make an SBorder. They differ in their padding, 5
    // for the first and 2 for the others.
    for (const BorderCase& c :
         {BorderCase{"Panel", 5, true, false, false}, BorderCase{"List", 2, false, true, false},
          BorderCase{"Text", 2, false, false, true}})
    {
        SCOPED_TRACE(c.key);
        auto* border = Find<SBorder>(keys, c.key);
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->GetTypeName(), "SBorder");
        EXPECT_EQ(border->GetPadding().left, c.padding);
        EXPECT_EQ(border->IsBright(), c.bright);
        EXPECT_EQ(border->IsShaded(), c.shaded);
        EXPECT_EQ(border->IsDecorative(), c.decorative);
    }
    // The border's children are created inside it.
    auto* inside = Find<Picture>(keys, "Inside");
    ASSERT_NE(inside, nullptr);
    // Inside has no position in the layout; what counts is that its parent is the Panel and not
    // the desktop.
    EXPECT_EQ(inside->GetParentElement(), keys.at("Panel"));

    auto* line = Find<SDivider>(keys, "Line");
    auto* column = Find<SDivider>(keys, "Column");
    ASSERT_TRUE(line && column);
    // HDivider and VDivider make the same class and differ in the direction they set.
    EXPECT_TRUE(line->IsHorizontal());
    EXPECT_EQ(line->GetOffset(), 10);
    EXPECT_FALSE(column->IsHorizontal());
    EXPECT_EQ(line->GetTypeName(), "SDivider");
}

// The mouse clicks Plain, but the log listens to Counter, so a line appears only if the script
// passes the click on.
TEST_F(LayoutDisplayTest, AButtonClickScriptRunsOnEveryClick)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* counter = Find<Button>(keys, "Counter");
    ASSERT_NE(counter, nullptr);
    Testing::EventLog log;
    // Added to the button that is never under the mouse; a direct click on it cannot be what is
    // counted.
    counter->AddEventHandler("ButtonClick", log.MakeHolder("counted"));
    manager->UpdateLayout();
    for (int click = 1; click <= 3; ++click)
    {
        // Inside Plain, which covers 120 to 152 across and 8 to 38 down.
        MouseMotionEventArgs move(130, 20, 0, 0.0f, 0.0f);
        manager->OnInputMouseMove(move);
        manager->UpdateChains();
        // Counted anew before each press, because sounds of earlier presses may still be in the
        // list.
        const std::size_t sounds = manager->GetSoundManager()->GetSounds().size();
        MouseButtonEventArgs press(130, 20, 0);
        manager->OnInputMouseDown(press);
        // The press plays the default click sound.
        EXPECT_EQ(manager->GetSoundManager()->GetSounds().size(),
                  sounds + (SoundSystem::HasContext() ? 1 : 0));
        MouseButtonEventArgs release(130, 20, 0);
        // The release on the same button completes the click and runs the script.
        manager->OnInputMouseUp(release);
        // Apart in time, so no two presses make a double click.
        Step(1000);
        // One line for each click so far: a script that ran twice, or only the first time, fails
        // here.
        EXPECT_EQ(log.lines.size(), static_cast<std::size_t>(click));
    }
    // Makes the test fail where there is no sound context, since the check in the loop then
    // expects no new sound and shows nothing.
    EXPECT_TRUE(SoundSystem::HasContext());
}

TEST_F(LayoutDisplayTest, HoveringAPictureAnchorsItsToolTipToIt)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* picture = Find<Picture>(keys, "Solid");
    ASSERT_NE(picture, nullptr);
    // Attached before the mouse arrives, as the tip is looked for right after the hover.
    ToolTip::Attach(picture, u"Checked");
    manager->UpdateLayout();
    // Two units inside Solid, whose corner is at 90, 8. Its size comes from the image, so the
    // point stays close to the corner.
    MouseMotionEventArgs move(92, 10, 0, 0.0f, 0.0f);
    manager->OnInputMouseMove(move);
    manager->UpdateChains();
    // Asked for only after UpdateChains has worked through the move; no time is stepped in
    // between.
    ToolTip* tip = ToolTip::GetActive(manager);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetAnchor(), picture);
    EXPECT_EQ(tip->GetOwnerElement(), picture);
}

// Paints everything once in a fixed state and compares a few pixels with each other and with the
// background, not with a stored picture.
TEST_F(LayoutDisplayTest, SampleSkinFrame)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    // The held button shows its pressed image, the plain one its normal image.
    MouseMotionEventArgs move(170, 20, 0, 0.0f, 0.0f);
    // Hover, press, then leave without a release: in this order Held stays pressed while the mouse
    // is over no button.
    manager->OnInputMouseMove(move);
    manager->UpdateChains();
    MouseButtonEventArgs press(170, 20, 0);
    manager->OnInputMouseDown(press);
    // Empty desktop: right of the divider at the bottom, below the list and left of the column.
    MouseMotionEventArgs away(250, 230, 0, 0.0f, 0.0f);
    manager->OnInputMouseMove(away);
    manager->UpdateChains();
    // Checked before painting, because the comparison of the two button faces depends on it.
    ASSERT_TRUE(Find<Button>(keys, "Held")->IsPressed());
    PaintFrame();
    DumpFrame(*window);

    // Tiles of 16 units repeat across the 70 by 40 picture and stop at its edge.
    EXPECT_EQ(At(8 + 8, 8 + 8), At(8 + 24, 8 + 24));
    // The picture covers 8 to 77 across, so 78 is the first column outside it.
    EXPECT_EQ(At(8 + 70, 20), kBackground);
    // The two buttons differ in the middle of their faces.
    EXPECT_NE(At(136, 20), At(176, 20));
    // Both points lie 16 right and 12 down from the corner of their button, so equal images would
    // give equal pixels. This line rules out that Plain was not drawn at all.
    EXPECT_NE(At(136, 20), kBackground);
    // Border frames, the shaded list's inside, the divider and its ornament.
    EXPECT_NE(At(8, 60), kBackground);
    // The middle of List: 160 plus 60, and 60 plus 40.
    EXPECT_NE(At(220, 100), kBackground);
    // Halfway along the 200 units of the divider and 6 below its top.
    EXPECT_NE(At(8 + 100, 196), kBackground);
    // Six units right of the left edge of the column, and inside its height of 8 to 208.
    EXPECT_NE(At(296, 100), kBackground);
}

} // namespace
} // namespace Corvanth
