// Animations in a real window: a picture faded through its colour matrix and moved by its
// location, frame by frame, with the pixels read back.

#include "ControlsDisplayTest.h"
#include "gui/Element.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/Animation.h"
#include "gui/controls/Picture.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Testing::Rgba;

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <Picture Key="Fading" X="10" Y="10" ImageSource="Gui/Art/Test/White.png" Transparent="False" />
  <Picture Key="Moving" X="100" Y="10" ImageSource="Gui/Art/Test/White.png" Transparent="False" />
  <Animation Key="Fade" Target="Fading" Property="ColorMatrix" From="" To="Black" Duration="1" />
  <Animation Key="Slide" Target="Moving" Property="Location" From="100,10" To="200,110" Duration="1"
             Tween="EaseOutQuad" />
</Gui>
)";

class AnimationDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    AnimationDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        WriteImage("Gui/Art/Test/White.png", 40, 40, Rgba(255, 255, 255));
    }

    void Frame(float seconds) { manager->Update.Raise(manager, TimerEventArgs(0.0f, seconds)); }
};

TEST_F(AnimationDisplayTest, AFadeDarkensThePictureAndASlideMovesIt)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* fade = Find<Animation>(keys, "Fade");
    auto* slide = Find<Animation>(keys, "Slide");
    ASSERT_TRUE(fade && slide);
    PaintFrame();
    EXPECT_EQ(At(30, 30), Rgba(255, 255, 255));
    EXPECT_EQ(At(120, 30), Rgba(255, 255, 255));

    fade->RunAction("Start", {});
    slide->RunAction("Start", {});
    Frame(0.5f);
    PaintFrame();
    // Half way through the matrix: darker than white, lighter than black, still grey.
    const std::uint32_t half = At(30, 30);
    const std::uint32_t red = half & 0xFFu;
    EXPECT_GT(red, 20u);
    EXPECT_LT(red, 235u);
    EXPECT_EQ((half >> 8) & 0xFFu, red);
    // Eased to 0.75 of the way: at (175, 85), so (120, 30) is background and (190, 100) white.
    EXPECT_EQ(At(120, 30), ControlsDisplayTest::kBackground);
    EXPECT_EQ(At(190, 100), Rgba(255, 255, 255));
    DumpFrame(*window);

    Frame(0.5f);
    PaintFrame();
    EXPECT_EQ(At(30, 30), Rgba(0, 0, 0));
    EXPECT_EQ(At(210, 120), Rgba(255, 255, 255));
    EXPECT_TRUE(fade->IsPaused() && slide->IsPaused());

    // Stopped, the fade plays back to the untouched picture.
    fade->RunAction("Stop", {});
    Frame(1.0f);
    PaintFrame();
    EXPECT_EQ(At(30, 30), Rgba(255, 255, 255));
}

} // namespace
} // namespace Corvanth
