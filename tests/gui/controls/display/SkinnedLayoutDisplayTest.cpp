// The skinned buttons, labels, bars, mini buttons and icon borders read from one layout through
// their element names and drawn with the sample skin art: what each name makes, and one frame of
// all of them (VELMOR_FRAME_DUMP names a file for the raw frame, to look at by eye).

#include "ControlsDisplayTest.h"
#include "gui/Element.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SButton.h"
#include "gui/controls/SExpBar.h"
#include "gui/controls/SIconBorder.h"
#include "gui/controls/SLabel.h"
#include "gui/controls/SMiniButton.h"

#include <cstddef>
#include <exception>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <SButton Key="Ok" X="10" Y="10" Text="Accept" HotkeyText="F1" />
  <SButton Key="Held" X="120" Y="10" Text="Held" Icon="minicons:copy@4x.png" />
  <SButton Key="Square" X="220" Y="10" Icon="minicons:close-no-2@4x.png" />
  <SLabel Key="Name" X="10" Y="54" Width="140" Text="Plain plate" />
  <SLabel Key="Stat" X="160" Y="54" Decal="Stat" Icon="minicons:arrow-up@4x.png" Text="Strength 12" />
  <SLabel Key="Fancy" X="10" Y="92" Width="140" Decorative="True" Icon="minicons:paste@4x.png" Text="Decorative" />
  <SHeader Key="Title" X="160" Y="92" Text="A header" />
  <SExpBar Key="Experience" X="10" Y="130" Width="200" Type="Experience" Progress="0.6" />
  <MiniButton Key="Close" X="230" Y="134" Type="Close" />
  <IconBorder Key="Frame" X="10" Y="180">
    <Picture ImageSource="icons:stat-damage@4x.png" />
  </IconBorder>
  <SIconBorder Key="Gold" X="60" Y="180" Decorative="True" />
</Gui>
)";

class SkinnedLayoutDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    SkinnedLayoutDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}
};

TEST_F(SkinnedLayoutDisplayTest, ElementNamesMakeTheSkinnedControls)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    for (const char* key : {"Ok", "Held", "Square"})
        EXPECT_NE(Find<SButton>(keys, key), nullptr) << key;
    for (const char* key : {"Name", "Stat", "Fancy", "Title"})
        EXPECT_NE(Find<SLabel>(keys, key), nullptr) << key;
    EXPECT_NE(Find<SExpBar>(keys, "Experience"), nullptr);
    EXPECT_NE(Find<SMiniButton>(keys, "Close"), nullptr);
    EXPECT_NE(Find<SIconBorder>(keys, "Frame"), nullptr);
    EXPECT_TRUE(Find<SIconBorder>(keys, "Gold")->IsDecorative());
    EXPECT_TRUE(Find<SLabel>(keys, "Title")->IsHeader());
    EXPECT_EQ(Find<SExpBar>(keys, "Experience")->GetType(), "Experience");
}

// An icon path whose extension no codec reads, a text that is not UTF-8 or a value a setter refuses
// is an error of the layout: the load fails with its text and takes back what it had added, as for
// any other bad layout.
TEST_F(SkinnedLayoutDisplayTest, ValuesTheElementsRefuseFailTheLoadAndAddNothing)
{
    struct Case
    {
        const char* element;
        const char* text;
    };
    const Case cases[] = {
        {"<SButton Icon=\"minicons:copy@4x.4pg\" />", "Image format not supported."},
        {"<SLabel Text=\"\xAAlang\" />", "Unsupported UTF-8 code sequence."},
        {"<Animation Target=\"Ok\" Property=\"Location\" From=\"0,0\" To=\"1,1\" Tween=\"Bounce\" />",
         "name: Unknown tween type (Linear, Ease(In|Out)(Quad|Cubic), Sine)."},
    };
    const std::size_t before = desktop->GetChildCount();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.element);
        data.WriteFile("Gui/Forms/Odd/Layout.xml",
                       std::string("<Gui><SButton Key=\"Ok\" Text=\"Accept\" />") + test.element + "</Gui>");
        try
        {
            Element::FromFile("Gui/Forms/Odd/Layout.xml", desktop);
            ADD_FAILURE() << "the load succeeded";
        }
        catch (const std::exception& error)
        {
            EXPECT_STREQ(error.what(), test.text);
        }
        EXPECT_EQ(desktop->GetChildCount(), before);
    }
}

TEST_F(SkinnedLayoutDisplayTest, SampleSkinFrame)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    manager->UpdateLayout();
    // The second button held down, the mouse over the first.
    MouseMotionEventArgs move(130, 20, 0, 0.0f, 0.0f);
    manager->OnInputMouseMove(move);
    manager->UpdateChains();
    MouseButtonEventArgs press(130, 20, 0);
    manager->OnInputMouseDown(press);
    MouseMotionEventArgs over(20, 20, 0, 0.0f, 0.0f);
    manager->OnInputMouseMove(over);
    manager->UpdateChains();
    ASSERT_TRUE(Find<SButton>(keys, "Held")->IsPressed());
    PaintFrame();
    DumpFrame(*window);

    // Every control drew something where it stands; the header only its text.
    auto* ok = Find<SButton>(keys, "Ok");
    EXPECT_EQ(ok->GetClientHeight(), 30.0f);
    EXPECT_NE(At(12, 25), kBackground);
    EXPECT_NE(At(125, 25), kBackground);
    EXPECT_NE(At(12, 60), kBackground);
    EXPECT_NE(At(12, 100), kBackground);
    EXPECT_EQ(At(161, 93), kBackground);
    EXPECT_NE(At(15, 145), kBackground);
    EXPECT_NE(At(240, 145), kBackground);
    EXPECT_NE(At(10, 180), kBackground);
    EXPECT_NE(At(60, 180), kBackground);
    // The glowing face differs from the pressed one, and the gold frame from the plain one.
    EXPECT_NE(At(60, 12), At(170, 12));
    EXPECT_NE(At(10, 180), At(60, 180));
}

} // namespace
} // namespace Corvanth
