// The two small skinned elements of fixed size in a real window, with art of the test's own: the
// mini button's four images chosen by its type and its size whatever it is offered, and the icon
// border's frame, its child's box and the mouse falling through the frame.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "gui/ControlTestSupport.h"
#include "gui/Element.h"
#include "gui/controls/Picture.h"
#include "gui/controls/SIconBorder.h"
#include "gui/controls/SMiniButton.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Rgba;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <SMiniButton Key="Mini" X="20" Y="20" Type="X" DisplayFocusImages="True" />
  <MiniButton Key="Untyped" X="60" Y="20" />
  <Picture Key="Behind" X="100" Y="100" ImageSource="Gui/Art/Test/Behind.png" Transparent="False" />
  <SIconBorder Key="Border" X="110" Y="110">
    <Picture Key="Icon" ImageSource="Gui/Art/Test/Icon.png" />
  </SIconBorder>
  <IconBorder Key="Decorative" X="200" Y="110" Decorative="True" />
</Gui>
)";

// Channels of 0 and 255 only, which the reduction of "@4x" art keeps exactly.
const std::uint32_t kFace = Rgba(255, 0, 0);
const std::uint32_t kPressed = Rgba(0, 255, 0);
const std::uint32_t kGlow = Rgba(0, 0, 255);
const std::uint32_t kPressedGlow = Rgba(255, 255, 0);
const std::uint32_t kFrame = Rgba(255, 0, 255);
const std::uint32_t kDecorativeFrame = Rgba(0, 255, 255);
const std::uint32_t kIcon = Rgba(255, 255, 255);
const std::uint32_t kBehind = Rgba(0, 0, 0);

class MiniButtonAndIconBorderDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    MiniButtonAndIconBorderDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        const std::string mini = "Gui/Art/Skin/MiniButtons/X";
        WriteImage(mini + "@4x.png", 96, 96, kFace);
        WriteImage(mini + "-Pressed@4x.png", 96, 96, kPressed);
        WriteImage(mini + "-Glow@4x.png", 96, 96, kGlow);
        WriteImage(mini + "-Pressed-Glow@4x.png", 96, 96, kPressedGlow);
        WriteImage("Gui/Art/Skin/Borders/IconBorder@4x.png", 144, 144, kFrame);
        WriteImage("Gui/Art/Skin/Borders/IconBorder-Decorative@4x.png", 144, 144, kDecorativeFrame);
        WriteImage("Gui/Art/Test/Icon.png", 50, 50, kIcon);
        WriteImage("Gui/Art/Test/Behind.png", 60, 60, kBehind);
        keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    }

public:
    // Public, so that a table of steps can name them.

protected:
    ElementKeyMap keys;
};

TEST_F(MiniButtonAndIconBorderDisplayTest, MiniButtonIsAlways24Square)
{
    auto* mini = Find<SMiniButton>(keys, "Mini");
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->GetTypeName(), "SMiniButton");
    mini->Measure(SizeF{100.0f, 50.0f});
    EXPECT_EQ(mini->GetDesiredSize().width, 24.0f);
    EXPECT_EQ(mini->GetDesiredSize().height, 24.0f);
    mini->Arrange(RectF{20.0f, 120.0f, 20.0f, 70.0f});
    EXPECT_EQ(mini->GetClientWidth(), 24.0f);
    EXPECT_EQ(mini->GetClientHeight(), 24.0f);
    // Without a type no image is set, and the size is the same.
    auto* untyped = Find<SMiniButton>(keys, "Untyped");
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->GetImage(), nullptr);
    manager->UpdateLayout();
    EXPECT_EQ(untyped->GetClientWidth(), 24.0f);
    EXPECT_EQ(untyped->GetClientHeight(), 24.0f);
}

TEST_F(MiniButtonAndIconBorderDisplayTest, MiniButtonTypeChoosesItsFourImagesAndFocusShowsNone)
{
    auto* mini = Find<SMiniButton>(keys, "Mini");
    ASSERT_NE(mini, nullptr);
    EXPECT_FALSE(mini->GetDisplayFocusImages());
    struct Step
    {
        const char* name;
        Mouse event;
        float x;
        std::uint32_t color;
    };
    const Step steps[] = {
        {"away", Mouse::Move, 300, kFace},
        {"under the mouse", Mouse::Move, 30, kGlow},
        {"pressed under the mouse", Mouse::Press, 30, kPressedGlow},
        {"held and dragged off", Mouse::Move, 300, kPressed},
        // Focused by the press, but a mini button shows no focus image.
        {"released away", Mouse::Release, 300, kFace},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        Send(step.event, step.x, 30);
        PaintFrame();
        EXPECT_EQ(At(20, 20), step.color);
        EXPECT_EQ(At(43, 43), step.color);
        EXPECT_NE(At(44, 30), step.color);
    }
    EXPECT_EQ(manager->GetFocusedElement(), mini);

    data.WriteFile("Gui/Forms/Nope/Layout.xml", R"(<Gui><MiniButton Type="Nope" /></Gui>)");
    Testing::ExpectThrowText<FileNotFoundException>(
        [&] { Element::FromFile("Gui/Forms/Nope/Layout.xml", desktop); },
        "File 'Gui/Art/Skin/MiniButtons/Nope@4x.png' was not found.");
}

TEST_F(MiniButtonAndIconBorderDisplayTest, IconBorderHoldsItsChildIn32SquareAtTwoTwo)
{
    manager->UpdateLayout();
    auto* border = Find<SIconBorder>(keys, "Border");
    auto* icon = Find<Picture>(keys, "Icon");
    ASSERT_TRUE(border && icon);
    EXPECT_EQ(border->GetTypeName(), "SIconBorder");
    EXPECT_EQ(border->GetClientWidth(), 36.0f);
    EXPECT_EQ(border->GetClientHeight(), 36.0f);
    // The child wants 50 x 50 but is offered 32 x 32, at (2, 2).
    EXPECT_EQ(icon->GetLastAvailableSize().width, 32.0f);
    EXPECT_EQ(icon->GetLastAvailableSize().height, 32.0f);
    EXPECT_EQ(icon->GetDesiredSize().width, 50.0f);
    EXPECT_EQ(icon->GetLocation().x, 2.0f);
    EXPECT_EQ(icon->GetLocation().y, 2.0f);
    EXPECT_TRUE(border->HasFlag(Element::PickChildrenOnly));

    // The frame takes no mouse: over it the element behind is found, over the icon the icon.
    MoveTo(111, 111);
    EXPECT_EQ(manager->GetHoveredElement(), Find<Picture>(keys, "Behind"));
    MoveTo(120, 120);
    EXPECT_EQ(manager->GetHoveredElement(), icon);
    // A press on the frame reaches the element behind it.
    Testing::EventLog log;
    auto* behind = Find<Picture>(keys, "Behind");
    log.Listen(behind->MouseDown(), "behind");
    Press(111, 144);
    Release(111, 144);
    EXPECT_EQ(log.lines, std::vector<std::string>{"behind " + std::to_string(behind->GetId())});
}

TEST_F(MiniButtonAndIconBorderDisplayTest, IconBorderFrameFollowsDecorativeAtTheNextPaint)
{
    auto* border = Find<SIconBorder>(keys, "Border");
    ASSERT_NE(border, nullptr);
    PaintFrame();
    // The frame one unit up and left of the border, under the icon.
    EXPECT_EQ(At(109, 109), kFrame);
    EXPECT_EQ(At(108, 109), kBehind);
    EXPECT_EQ(At(110, 111), kFrame);
    EXPECT_EQ(At(112, 112), kIcon);
    EXPECT_EQ(At(199, 109), kDecorativeFrame);

    border->SetDecorative(true);
    EXPECT_TRUE(border->IsDecorative());
    EXPECT_EQ(border->GetFrameImage(), nullptr);
    PaintFrame();
    EXPECT_EQ(At(109, 109), kDecorativeFrame);
    border->SetDecorative(false);
    PaintFrame();
    EXPECT_EQ(At(109, 109), kFrame);
}

} // namespace
} // namespace Corvanth
