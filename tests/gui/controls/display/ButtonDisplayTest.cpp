// Buttons in a real window with the sample GUI data: the press, click and key rules with their
// two events, the multi-click repeat on the frame clock, the overlays drawn for hover, focus and
// pressed, and the failures of their actions and bindings.

#include "ControlsDisplayTest.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/ControlTestSupport.h"
#include "gui/Element.h"
#include "gui/controls/Button.h"
#include "support/ExpectThrowText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::Near;
using Testing::Rgba;
using Lines = std::vector<std::string>;

class ButtonDisplayTest : public Testing::ControlsDisplayTest
{
protected:
    void SetUp() override
    {
        ControlsDisplayTest::SetUp();
        button = AddButton(40, 30);
        other = AddButton(100, 30);
        button->AddEventHandler("ButtonSelect", log.MakeHolder("select"));
        button->AddEventHandler("ButtonClick", log.MakeHolder("click"));
        log.Listen(button->Click(), "plain");
    }

    Button* AddButton(float x, float y)
    {
        auto* added = GC::New<Button>(desktop);
        added->SetPosition(PointF{x, y});
        added->SetWidth(20);
        added->SetHeight(20);
        return added;
    }

    void Key(std::int32_t key, bool down)
    {
        KeyEventArgs args(key, 0, 0);
        if (down)
            manager->OnInputKeyDown(args);
        else
            manager->OnInputKeyUp(args);
    }
    std::string Of(const char* name) const
    {
        return std::string(name) + " " + std::to_string(button->GetId());
    }

    Button* button = nullptr;
    Button* other = nullptr;
    Testing::EventLog log;
};

TEST_F(ButtonDisplayTest, ActivationKeysSelectOnKeyDownAndClickOnKeyUpOnlyWhenFocused)
{
    struct Case
    {
        std::int32_t key;
        bool focused;
        bool activates;
    };
    const Case cases[] = {
        {32, true, true}, {13, true, true}, {0x40000058, true, true}, {65, true, false}, {32, false, false},
    };
    manager->UpdateLayout();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        (c.focused ? button : other)->Focus();
        manager->UpdateChains();
        ASSERT_EQ(manager->GetFocusedElement(), c.focused ? button : other);
        log.lines.clear();
        Key(c.key, true);
        EXPECT_EQ(log.lines, c.activates ? Lines{Of("select")} : Lines{});
        EXPECT_EQ(button->IsPressed(), c.activates);
        Key(c.key, false);
        EXPECT_EQ(log.lines, c.activates ? (Lines{Of("select"), Of("click")}) : Lines{});
        EXPECT_FALSE(button->IsPressed());
    }
}

TEST_F(ButtonDisplayTest, LeftClickSelectsThenClicksAndARightClickIsAPlainClick)
{
    manager->UpdateLayout();
    Press(45, 35);
    EXPECT_EQ(log.lines, Lines{Of("select")});
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(manager->GetFocusedElement(), button);
    Release(45, 35);
    EXPECT_EQ(log.lines, (Lines{Of("select"), Of("click")}));
    EXPECT_FALSE(button->IsPressed());

    // Nothing takes a right press, so its click goes to the desktop; a right click that reaches
    // the button is a plain click.
    log.lines.clear();
    MouseButtonEventArgs right(45, 35, 2);
    button->OnClick(right);
    EXPECT_EQ(log.lines, Lines{Of("plain")});
    EXPECT_FALSE(right.IsHandled());
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(ButtonDisplayTest, HeldMultiClickButtonRepeatsFasterAndStopsAtTheRelease)
{
    button->SetMultiClick(true);
    manager->UpdateLayout();
    std::vector<float> clicks;
    const auto note = [&](float seconds)
    {
        const auto count = std::count(log.lines.begin(), log.lines.end(), Of("click"));
        while (clicks.size() < static_cast<std::size_t>(count))
            clicks.push_back(seconds);
    };
    Press(45, 35);
    note(0.0f);
    for (int frame = 1; frame <= 260; ++frame)
    {
        Step(10);
        note(static_cast<float>(frame) * 0.01f);
    }
    Release(45, 35);
    note(2.6f);
    const std::vector<float> expected{0.0f, 1.0f, 1.83f, 2.52f};
    ASSERT_EQ(clicks.size(), expected.size());
    for (std::size_t i = 0; i < clicks.size(); ++i)
        // The timer counts down in float steps of 0.01, so a repeat may come one or two frames late.
        EXPECT_NEAR(clicks[i], expected[i], 0.025f) << i;
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), Of("select")), 1);
    EXPECT_EQ(button->GetRepeatCount(), 4);
}

TEST_F(ButtonDisplayTest, ActionsBindingsAndConstructionFailures)
{
    ExpectThrowText<std::invalid_argument>(
        [&] {
            button->RunAction("SetPictureHighlight", {{"Type", "Hover"}});
        },
        "ImageSource key and/or Type key not found.");
    ExpectThrowText<std::invalid_argument>(
        [&] {
            button->RunAction("SetPictureHighlight", {{"ImageSource", ""}});
        },
        "ImageSource key and/or Type key not found.");
    EXPECT_TRUE(button->RunAction("SetPictureHighlight", {{"Type", "Hover"}, {"ImageSource", ""}}));

    // The actions raise the events; only "ButtonSelect" plays the sound on its way.
    EXPECT_TRUE(button->RunAction("ButtonClick", {}));
    EXPECT_TRUE(button->RunAction("ButtonSelect", {}));
    EXPECT_EQ(log.lines, (Lines{Of("click"), Of("select")}));
    EXPECT_TRUE(button->RunAction("SetSourceLocation", {{"SX", "1"}, {"SY", "2"}}));
    EXPECT_THROW(button->RunAction("Explode", {}), CommandNotSupportedException);

    EventHandlerHolder* holder = log.MakeHolder("twice");
    EXPECT_TRUE(button->AddEventHandler("ButtonClick", holder));
    ExpectThrowText<std::invalid_argument>([&] { button->AddEventHandler("ButtonClick", holder); },
                                           "eventHandler: Already registered.");
    // Other names are the common control events.
    EXPECT_TRUE(button->AddEventHandler("MouseEnter", log.MakeHolder("enter")));
    EXPECT_FALSE(button->AddEventHandler("Pressed", log.MakeHolder("none")));

    EXPECT_EQ(button->GetClickSound(), "Sounds/Click.wav");
    button->SetClickSound("Sounds/Other.wav");
    EXPECT_EQ(button->GetClickSound(), "Sounds/Other.wav");
    EXPECT_TRUE(button->HasFlag(Element::AcceptsFocus | Element::TabStop));
    EXPECT_FALSE(button->HasFlag(Element::Transparent));
    EXPECT_EQ(button->GetTypeName(), "Button");

    ExpectThrowText<NullPointerException>([] { GC::New<Button>(nullptr); }, "##variable: Must not be null.");
    // A parent outside any tree has no manager to style the button: it is taken out again.
    auto* loose = GC::New<ContainerControl>();
    EXPECT_THROW(GC::New<Button>(loose), NotSupportedException);
    EXPECT_EQ(loose->GetChildCount(), 0u);
}

TEST_F(ButtonDisplayTest, OverlaysFollowHoverFocusAndPress)
{
    const std::uint32_t grey = Rgba(90, 90, 90);
    const std::uint32_t red = Rgba(255, 0, 0);
    const std::uint32_t green = Rgba(0, 255, 0);
    WriteImage("Gui/Art/Test/Face.png", 20, 20, grey);
    WriteImage("Gui/Art/Test/Hover.png", 20, 20, red);
    WriteImage("Gui/Art/Test/Pressed.png", 20, 20, green);
    button->SetImagePath("Gui/Art/Test/Face.png");
    button->SetStateImagePath("Hover", "Gui/Art/Test/Hover.png", 0, 0);
    button->SetStateImagePath("Pressed", "Gui/Art/Test/Pressed.png", 0, 0);
    button->SetDisplayFocusImages(false);
    other->SetImagePath("Gui/Art/Test/Face.png");

    MoveTo(200, 200);
    PaintFrame();
    EXPECT_EQ(At(50, 40), grey);
    MoveTo(45, 35);
    PaintFrame();
    EXPECT_EQ(At(50, 40), red);
    // Held and dragged off: the pressed image (the hover image covers pressed-and-hovered too).
    Press(45, 35);
    PaintFrame();
    EXPECT_EQ(At(50, 40), red);
    MoveTo(200, 200);
    PaintFrame();
    EXPECT_EQ(At(50, 40), green);
    Release(200, 200);
    PaintFrame();
    EXPECT_EQ(At(50, 40), grey);

    // Without state images: a one-unit outline over the face in the hover colour, a fifth of it,
    // under the mouse; in the focus colour, a quarter, while focused.
    const auto outline = [&](const char* key, float factor)
    {
        const Color c = manager->GetColor(key);
        const auto part = [&](int value)
        { return static_cast<std::uint8_t>(std::lround(value * factor + 90 * (1.0f - factor))); };
        return Rgba(part(c.r), part(c.g), part(c.b));
    };
    MoveTo(105, 35);
    PaintFrame();
    EXPECT_TRUE(Near(At(100, 30), outline("Highlight", 0.2f)));
    EXPECT_TRUE(Near(At(119, 49), outline("Highlight", 0.2f)));
    EXPECT_EQ(At(105, 35), grey);
    other->Focus();
    MoveTo(200, 200);
    PaintFrame();
    EXPECT_TRUE(Near(At(100, 40), outline("Selection", 0.25f)));
    EXPECT_EQ(At(101, 40), grey);
}

TEST_F(ButtonDisplayTest, AGlowImageServesHoverAndFocusPressedOrNot)
{
    const std::uint32_t grey = Rgba(90, 90, 90);
    const std::uint32_t yellow = Rgba(255, 255, 0);
    const std::uint32_t cyan = Rgba(0, 255, 255);
    WriteImage("Gui/Art/Test/Face.png", 20, 20, grey);
    WriteImage("Gui/Art/Test/Glow.png", 20, 20, yellow);
    // Yellow on the left half, cyan on the right.
    std::vector<std::uint32_t> twoTone(40 * 20, yellow);
    for (std::size_t y = 0; y < 20; ++y)
        for (std::size_t x = 20; x < 40; ++x)
            twoTone[y * 40 + x] = cyan;
    WriteImage("Gui/Art/Test/TwoTone.png", 40, 20, twoTone);
    button->SetImagePath("Gui/Art/Test/Face.png");
    button->SetStateImagePath("Glow", "Gui/Art/Test/Glow.png", 0, 0);

    const auto colourAt = [&](float mouseX, float mouseY)
    {
        MoveTo(mouseX, mouseY);
        PaintFrame();
        return At(50, 40);
    };
    EXPECT_EQ(colourAt(45, 35), yellow);
    button->Focus();
    EXPECT_EQ(colourAt(200, 200), yellow);
    Press(45, 35);
    EXPECT_EQ(colourAt(45, 35), yellow);
    EXPECT_EQ(colourAt(200, 200), yellow);
    Release(200, 200);
    other->Focus();
    EXPECT_EQ(colourAt(200, 200), grey);

    // Pressed under the mouse takes the pressed-hover image, here the right half of its source.
    button->SetStateImagePath("PressedHover", "Gui/Art/Test/TwoTone.png", 20, 0);
    EXPECT_EQ(colourAt(45, 35), yellow);
    Press(45, 35);
    EXPECT_EQ(colourAt(45, 35), cyan);
    Release(45, 35);
    EXPECT_FALSE(button->SetStateImage("Shiny", nullptr, 0, 0));
}

TEST_F(ButtonDisplayTest, HandlersWhoseTargetsWereCollectedAreSkippedAndDropped)
{
    // The probes behind the handlers bound in SetUp are held only weakly by their holders: the
    // first collection takes them, the raise skips their handlers, the next trace drops them.
    Testing::CollectWithRoots(manager);
    EXPECT_TRUE(button->ButtonClick().HasHandlers());
    EXPECT_TRUE(button->RunAction("ButtonClick", {}));
    EXPECT_TRUE(button->RunAction("ButtonSelect", {}));
    EXPECT_TRUE(log.lines.empty());
    Testing::CollectWithRoots(manager);
    EXPECT_FALSE(button->ButtonClick().HasHandlers());
    EXPECT_FALSE(button->ButtonSelect().HasHandlers());
    button->AddEventHandler("ButtonClick", log.MakeHolder("fresh"));
    EXPECT_TRUE(button->RunAction("ButtonClick", {}));
    EXPECT_EQ(log.lines, Lines{Of("fresh")});
}

const char* const kFocusLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <Button Key="Plain" X="40" Y="30" Width="20" Height="20" ImageSource="Gui/Art/Test/Face.png" />
  <Button Key="Quiet" X="100" Y="30" Width="20" Height="20" ImageSource="Gui/Art/Test/Face.png"
          DisplayFocusImages="false" />
</Gui>
)";

class ButtonLayoutDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    ButtonLayoutDisplayTest() : ControlsLayoutDisplayTest(kFocusLayout) {}
};

TEST_F(ButtonLayoutDisplayTest, ALayoutButtonDrawsItsFocusOutlineUnlessTheLayoutTurnsItOff)
{
    const std::uint32_t grey = Rgba(90, 90, 90);
    WriteImage("Gui/Art/Test/Face.png", 20, 20, grey);
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* plain = Find<Button>(keys, "Plain");
    auto* quiet = Find<Button>(keys, "Quiet");
    ASSERT_TRUE(plain && quiet);
    EXPECT_TRUE(plain->GetDisplayFocusImages());
    EXPECT_FALSE(quiet->GetDisplayFocusImages());

    // The focus outline: one unit round the face in the selection colour, a quarter of it.
    const Color selection = manager->GetColor("Selection");
    const auto part = [](int value)
    { return static_cast<std::uint8_t>(std::lround(value * 0.25f + 90 * 0.75f)); };
    const std::uint32_t outline = Rgba(part(selection.r), part(selection.g), part(selection.b));
    struct Case
    {
        Button* focused;
        const char* frameName;
        std::int32_t left;
        bool outlined;
    };
    const Case cases[] = {
        {plain, "button-layout-focus-plain", 40, true},
        {quiet, "button-layout-focus-quiet", 100, false},
    };
    MoveTo(300, 220);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frameName);
        ASSERT_TRUE(c.focused->Focus());
        manager->UpdateChains();
        ASSERT_EQ(manager->GetFocusedElement(), c.focused);
        PaintFrame();
        SaveFrame(c.frameName);
        const std::uint32_t edge = c.outlined ? outline : grey;
        EXPECT_TRUE(Near(At(c.left, 40), edge));
        EXPECT_TRUE(Near(At(c.left + 10, 30), edge));
        EXPECT_TRUE(Near(At(c.left + 19, 49), edge));
        EXPECT_EQ(At(c.left + 10, 40), grey);
        // The button without the focus shows its bare face.
        const std::int32_t otherLeft = c.left == 40 ? 100 : 40;
        EXPECT_EQ(At(otherLeft, 40), grey);
        EXPECT_EQ(At(otherLeft + 19, 49), grey);
    }
}

} // namespace
} // namespace Corvanth
