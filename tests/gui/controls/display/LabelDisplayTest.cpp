// Labels and link labels with DejaVu in a real window: how the text is stored and measured, what a
// layout element makes of its attributes, which texts go through the localizer, and the colours
// read back from the frame.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "gui/ControlTestSupport.h"
#include "gui/Element.h"
#include "gui/controls/Label.h"
#include "gui/controls/LinkLabel.h"
#include "gui/controls/RegisterGuiElements.h"
#include "platform/text/TextBounds.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::Near;
using Testing::Rgba;

// Counts what the text part tells its owner and how often the blitter is asked for.
class CountingLabel final : public Label
{
public:
    using Label::Label;

    // Counts before forwarding, and still calls the base so the label reacts to the change as a
    // plain one does.
    void OnTextChanged() override
    {
        ++changes;
        Label::OnTextChanged();
    }
    // The request is counted and the base's blitter handed on, so counting does not alter what is
    // drawn.
    RenderOperation* GetBlitter() override
    {
        ++blitterRequests;
        return Label::GetBlitter();
    }

    int changes = 0;
    int blitterRequests = 0;
};

// Listens to both click events of a link, so a test can tell which of the two a mouse button
// raised.
class LinkProbe final : public GCObject
{
public:
    void OnLinkClick() { ++linkClicks; }
    void OnClick(MouseButtonEventArgs& args) { clicks.push_back(args.GetButton()); }

    std::string_view GetTypeName() const override { return "link probe"; }
    std::size_t GetSize() const override { return sizeof(LinkProbe); }

    int linkClicks = 0;
    // Button numbers in the order received: they show which button made a plain click as well as
    // how many there were.
    std::vector<int> clicks;
};

// U+2588 FULL BLOCK: its middle pixels are fully covered, so they show the blitter's colour.
const std::u16string kBlocks = u"\u2588\u2588\u2588";

// "Narrow" and "Single" have the same text and width and differ in SingleLine alone, so their line
// counts show what that attribute does. "Title" and "Literal" do the same for a single and a
// doubled "@". The link's text is full blocks, whose middle pixels show its colour.
const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <Label Key="Title" X="4" Y="4" Text="@lang:Sample.Title" />
  <Label Key="Literal" X="4" Y="24" Text="@@lang:Sample.Title" />
  <Label Key="Narrow" X="4" Y="44" Width="60" Text="one two three four five six" />
  <Label Key="Single" X="4" Y="64" Width="60" SingleLine="True" Text="one two three four five six" />
  <Label Key="Right" X="4" Y="84" Width="200" TextAlign="Right" Text="right" />
  <Label Key="Big" X="4" Y="104" Text="big">
    <Font Name="Sans Bold" Size="20" />
  </Label>
  <LinkLabel Key="Link" X="4" Y="140" Text="&#x2588;&#x2588;&#x2588;">
    <Font Name="Sans" Size="24" />
  </LinkLabel>
</Gui>
)";

class LabelDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    LabelDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    // The frame's pixels that differ from the background inside the element's box, and none
    // outside it (the element is the only thing drawn).
    RectI InkInside(const Element* element) const
    {
        // The box is cut to whole screen pixels, with right and bottom exclusive. RectI takes its
        // values as left, right, top, bottom.
        const PointF origin = element->ClientToScreen(PointF{});
        const RectI box{static_cast<std::int32_t>(origin.x),
                        static_cast<std::int32_t>(origin.x + element->GetClientWidth()),
                        static_cast<std::int32_t>(origin.y),
                        static_cast<std::int32_t>(origin.y + element->GetClientHeight())};
        // Starts inside out so that the first inked pixel sets all four sides: ink at (50, 40)
        // alone gives left 50, right 51, top 40, bottom 41. A frame without ink returns this start
        // value, whose right is below its left.
        RectI ink{kWidth, 0, kHeight, 0};
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
            {
                if (At(x, y) == kBackground)
                    continue;
                // An expectation and not an assertion: a stray pixel is reported, the scan goes
                // on, and the pixel still widens the returned rectangle.
                EXPECT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                    << "ink at " << x << ", " << y << " outside the label";
                ink = RectI{std::min(ink.left, x), std::max(ink.right, x + 1), std::min(ink.top, y),
                            std::max(ink.bottom, y + 1)};
            }
        return ink;
    }
    // The pixel halfway between the sides: ink from 20 to 60 across and 30 to 50 down is read at
    // (40, 40). With a row of three full blocks this falls within the middle block, away from the
    // softened edges.
    std::uint32_t MiddleOf(const RectI& ink) const
    {
        return At((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2);
    }

    // Sends the motion alone; unlike the base fixture's MoveTo it does not call UpdateChains.
    void MoveMouse(float x, float y)
    {
        MouseMotionEventArgs motion(x, y, 0, 0.0f, 0.0f);
        manager->OnInputMouseMove(motion);
    }
    // Press and release at one point, without a motion before them, so the caller moves the mouse
    // there first.
    void ClickMouse(float x, float y, std::uint8_t button)
    {
        MouseButtonEventArgs press(x, y, button);
        manager->OnInputMouseDown(press);
        MouseButtonEventArgs release(x, y, button);
        manager->OnInputMouseUp(release);
    }
};

// The comparison with the stored text has to come after the carriage returns are dropped: "a\r\nb"
// and "a\nb" are then the same text, and setting either one over the other must not notify again.
TEST_F(LabelDisplayTest, TextIsStoredWithoutCarriageReturnsAndTheSameTextNotifiesOnce)
{
    auto* label = GC::New<CountingLabel>(desktop);
    label->SetText(u"a\r\nb");
    EXPECT_EQ(label->GetText(), u"a\nb");
    EXPECT_EQ(label->changes, 1);
    label->SetText(u"a\r\nb");
    label->SetText(u"a\nb");
    EXPECT_EQ(label->changes, 1);
    label->SetText(u"c");
    EXPECT_EQ(label->changes, 2);
    // A font change notifies as well; the colour spans do not change the size.
    label->SetFontByName("Sans", 14);
    EXPECT_EQ(label->changes, 3);
    label->SetColorSpans({});
    EXPECT_EQ(label->changes, 3);
}

// Widths below 1, and NaN, must measure as 1 does, and widths above 8192 as 8192 does. The two
// limits are measured first and serve as the expected values for the rest.
TEST_F(LabelDisplayTest, MeasureClampsItsWidthAndPutsTheBoundsBack)
{
    auto* label = GC::New<Label>(desktop, u"one two three four");
    // Bounds set by the caller, with a width that none of the measured cases uses. Measuring lays
    // the text out at other widths and must leave this same object in place afterwards.
    TextBounds* explicitBounds = FixedWidthTextBounds::Create(500.0f);
    label->SetTextBounds(explicitBounds);

    const SizeF atOne = label->Measure(1.0f, 0.0f, 0.0f, false);
    const SizeF atMost = label->Measure(8192.0f, 0.0f, 0.0f, false);
    // At one unit every word takes a line of its own.
    EXPECT_GT(atOne.height, 3.0f * atMost.height);
    EXPECT_GT(atMost.width, atOne.width);
    struct Case
    {
        float width;
        SizeF expected;
    };
    // NaN needs its own case because each ordered comparison with it is false: a clamp that only
    // asks "too small?" and "too large?" would let it through. It is expected to end at the lower
    // limit.
    for (const Case& c : {Case{0.0f, atOne}, Case{-5.0f, atOne}, Case{0.5f, atOne}, Case{10000.0f, atMost},
                          Case{1e30f, atMost}, Case{std::nanf(""), atOne}})
    {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(label->Measure(c.width, 0.0f, 0.0f, false), c.expected);
        // Compares the pointer, so an equal but newly made bounds object would fail too.
        EXPECT_EQ(label->GetTextArea()->GetFormatter(), explicitBounds);
    }
    // The ink is lower than the line boxes and narrower than nothing.
    const SizeF ink = label->Measure(8192.0f, 0.0f, 0.0f, true);
    EXPECT_GT(ink.height, 0.0f);
    EXPECT_LT(ink.height, atMost.height);
    EXPECT_EQ(ink.width, atMost.width);

    // A label without text measures zero by line boxes, by ink and unbounded, and its debug text
    // prints zeros with nothing after "Text: ".
    auto* empty = GC::New<Label>(desktop);
    for (bool inkBounds : {false, true})
    {
        EXPECT_EQ(empty->Measure(100.0f, 0.0f, 0.0f, inkBounds), SizeF{});
        EXPECT_EQ(empty->MeasureUnbounded(), SizeF{});
    }
    EXPECT_EQ(empty->GetDebugText(), u"BBox: X0 Y0 W0 H0, Text: ");
}

// The indents take 10 + 5 = 15 units and the narrowest layout expected is 16, one unit more. An
// arranged width of 8 is therefore raised to 16, 16 stays as it is, and 120 is used unchanged.
TEST_F(LabelDisplayTest, TheTextIsLaidOutAtTheArrangedWidthButNeverBelowItsIndents)
{
    auto* label = GC::New<Label>(desktop, u"one two three four five", 8);
    label->SetFirstLineIndents(10.0f, 5.0f);
    manager->UpdateLayout();
    ASSERT_TRUE(label->IsMeasureValid());
    struct Case
    {
        float width;
        float expected;
    };
    for (const Case& c : {Case{8.0f, 16.0f}, Case{16.0f, 16.0f}, Case{120.0f, 120.0f}})
    {
        label->SetWidth(c.width);
        manager->UpdateLayout();
        PaintFrame();
        TextBounds* bounds = label->GetTextArea()->GetEffectiveFormatter();
        ASSERT_NE(bounds, nullptr);
        EXPECT_EQ(bounds->Width(0), c.expected) << c.width;
        EXPECT_EQ(bounds->LeftIndent(1), 10.0f);
        EXPECT_EQ(bounds->RightIndent(1), 5.0f);
    }
    // The same indents again change nothing.
    ASSERT_TRUE(label->IsMeasureValid());
    // Setting equal values must keep the measure valid; the next call changes just one of the two
    // indents, and that is enough to invalidate it.
    label->SetFirstLineIndents(10.0f, 5.0f);
    EXPECT_TRUE(label->IsMeasureValid());
    label->SetFirstLineIndents(0.0f, 5.0f);
    EXPECT_FALSE(label->IsMeasureValid());
}

// Uses the number of collectable objects as the sign of a new layout: it must stand still over
// repeated frames and rise once a text changes.
TEST_F(LabelDisplayTest, UnchangedLabelsAreNotLaidOutAgain)
{
    std::vector<Label*> labels;
    for (int i = 0; i < 20; ++i)
    {
        labels.push_back(GC::New<Label>(desktop, u"label " + std::u16string(1, char16_t(u'a' + i))));
        // Four columns 70 units apart and rows 20 apart: label 7 sits at (210, 20) and the last
        // one, 19, at (210, 80), so the whole grid starts well inside the 320 x 240 window.
        labels.back()->SetPosition(
            PointF{static_cast<float>(i % 4) * 70.0f, static_cast<float>(i / 4) * 20.0f});
    }
    // The first frame makes the layouts, so the count has to be taken after it and not before.
    PaintFrame();
    // A layout is a collectable document with an image per line: none is made while nothing changes.
    const std::size_t objects = GC::GetObjectCount();
    for (int frame = 0; frame < 3; ++frame)
        PaintFrame();
    EXPECT_EQ(GC::GetObjectCount(), objects);
    // The counterpart of the loop above: a changed text does raise the count, which shows that the
    // count would have noticed a new layout.
    labels[3]->SetText(u"changed");
    PaintFrame();
    EXPECT_GT(GC::GetObjectCount(), objects);
}

// Calls Draw directly, inside the same clear and projection as PaintFrame, so that a clip of the
// test's own can be pushed around it.
TEST_F(LabelDisplayTest, AnEmptyClipDrawsNothingAndAskesForNoBlitter)
{
    auto* label = GC::New<CountingLabel>(desktop, u"text");
    manager->UpdateLayout();
    Painter* painter = manager->GetPainter();
    GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
    manager->PushOrthoProjection(false);
    // The values are left, right, top, bottom: the first clip has no width (10 to 10), the second
    // no height (20 to 20). Either one alone must stop the drawing.
    for (const RectF& clip : {RectF{10, 10, 0, 50}, RectF{0, 50, 20, 20}})
    {
        painter->PushClippedOffset(PointF{}, clip);
        label->Draw(painter, PointF{});
        painter->Pop();
    }
    EXPECT_EQ(label->blitterRequests, 0);
    // Drawn without the clip, the label asks for its blitter once, so the zero above comes from
    // the clips and not from a label that had nothing to draw.
    label->Draw(painter, PointF{});
    manager->PopProjection();
    EXPECT_EQ(label->blitterRequests, 1);
    Testing::ExpectThrowText<NullPointerException>([&] { label->Draw(nullptr, PointF{}); },
                                                   "##variable: Must not be null.");
}

// Checks what the attributes did by asking the labels themselves after a layout pass, without
// painting a frame.
TEST_F(LabelDisplayTest, LayoutAttributesMakeTheirLabels)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    manager->UpdateLayout();

    auto* narrow = Find<Label>(keys, "Narrow");
    auto* single = Find<Label>(keys, "Single");
    // Find gives null for a missing key or another class, so both pointers are checked before use.
    ASSERT_TRUE(narrow && single);
    EXPECT_EQ(narrow->GetTypeName(), "Label");
    EXPECT_EQ(narrow->GetWidth(), 60.0f);
    EXPECT_TRUE(narrow->GetWrap());
    EXPECT_GT(narrow->GetTextArea()->GetLineCount(), 2);
    EXPECT_FALSE(single->GetWrap());
    EXPECT_EQ(single->GetTextArea()->GetLineCount(), 1);
    // With wrapping off the width has no say in the height: even at 1 unit the text stays one line
    // high.
    for (float width : {1.0f, 30.0f, 8192.0f})
    {
        const SizeF measured = single->Measure(width, 0.0f, 0.0f, false);
        EXPECT_EQ(measured.height, single->GetTextHeight()) << width;
    }
    EXPECT_EQ(Find<Label>(keys, "Right")->GetTextAlignment(), TextAlignment::Right);
    EXPECT_EQ(narrow->GetTextAlignment(), TextAlignment::Left);
    // The style file's font, unless the element names one.
    EXPECT_EQ(narrow->GetFont(), manager->GetFont(10, "Sans"));
    EXPECT_EQ(Find<Label>(keys, "Big")->GetFont(), manager->GetFont(20, "Sans Bold"));
    EXPECT_TRUE(narrow->HasFlag(Element::Transparent));

    // The label sizes itself to its text; the debug text reads the laid-out ink.
    auto* big = Find<Label>(keys, "Big");
    EXPECT_GT(big->GetClientWidth(), 20.0f);
    EXPECT_EQ(big->GetClientHeight(), big->GetTextHeight());
    // The debug text's "W" must be the width of these bounds, right minus left. Its other numbers
    // are not compared, only the start and end of the string.
    const RectF ink = big->GetTextArea()->GetBounds();
    const std::u16string debug = big->GetDebugText();
    EXPECT_TRUE(debug.starts_with(u"BBox: X")) << ToUtf8(debug);
    EXPECT_TRUE(debug.ends_with(u", Text: big")) << ToUtf8(debug);
    EXPECT_NE(debug.find(u" W" + FloatToWString(ink.right - ink.left) + u" H"), std::u16string::npos)
        << ToUtf8(debug);
}

// Layout attributes and BindText resolve "@lang:" keys; the constructor and SetText store the same
// characters as plain text. The language change at the end shows which labels stay bound.
TEST_F(LabelDisplayTest, OnlyLayoutTextsGoThroughTheLocalizer)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* title = Find<Label>(keys, "Title");
    auto* literal = Find<Label>(keys, "Literal");
    ASSERT_TRUE(title && literal);
    EXPECT_EQ(title->GetText(), u"Sample window");
    // Text from outside has its "@" doubled before it is bound, and shows as it came.
    EXPECT_EQ(literal->GetText(), u"@lang:Sample.Title");

    auto* shown = GC::New<Label>(desktop, u"@lang:Sample.Title");
    EXPECT_EQ(shown->GetText(), u"@lang:Sample.Title");
    shown->SetText(u"@file:Gui/Languages.xml");
    EXPECT_EQ(shown->GetText(), u"@file:Gui/Languages.xml");
    auto* bound = GC::New<Label>(desktop);
    bound->BindText("@lang:Sample.Note");
    EXPECT_EQ(bound->GetText(), u"The button's script shows this note.");

    testing::internal::CaptureStderr();
    // Bound text follows the language without the layout being read again, while the literal and
    // the plain text keep their characters. The error output of the switch is captured and
    // dropped.
    manager->SetLanguage("Dutch");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(title->GetText(), u"Voorbeeldvenster");
    EXPECT_EQ(literal->GetText(), u"@lang:Sample.Title");
    EXPECT_EQ(shown->GetText(), u"@file:Gui/Languages.xml");
}

// InkInside checks on each frame that nothing is drawn outside the label's box, so the label has
// to be the only visible element.
TEST_F(LabelDisplayTest, ALabelDrawsInsideItsBoxInItsColour)
{
    auto* label = GC::New<Label>(desktop, kBlocks, 0, "Sans", 24);
    label->SetWidthAuto();
    label->SetPosition(PointF{20, 30});
    PaintFrame();
    const RectI white = InkInside(label);
    EXPECT_GT(white.right - white.left, 20);
    EXPECT_TRUE(Near(MiddleOf(white), Rgba(255, 255, 255))) << std::hex << MiddleOf(white);

    label->SetTextColor(1.0f, 0.5f, 0.25f);
    PaintFrame();
    // A new colour must not move or resize the ink. This also allows the middle found for the
    // white text to be read again for the new colour.
    EXPECT_EQ(InkInside(label), white);
    // The parts are scaled to 255 and rounded: 0.5 gives 127.5, so 128, and 0.25 gives 63.75, so
    // 64.
    EXPECT_TRUE(Near(MiddleOf(white), Rgba(255, 128, 64))) << std::hex << MiddleOf(white);

    // Centred in a wider label the same ink moves right by half the room left.
    label->SetWidth(300.0f);
    label->SetPosition(PointF{10, 30});
    label->SetTextAlignment(TextAlignment::Center);
    PaintFrame();
    const RectI centred = InkInside(label);
    EXPECT_NEAR(centred.right - centred.left, white.right - white.left, 2);
    // The label starts at x = 10 and is 300 wide, so the ink's middle belongs at 10 + 150 = 160.
    // Two pixels are allowed for rounding.
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 10 + 150, 2.0);

    Testing::ExpectThrowText<NullPointerException>([&] { label->SetBlitter(nullptr); },
                                                   "blitter: Must not be null.");
    Testing::ExpectThrowText<NullPointerException>([&] { GC::New<Label>(nullptr); },
                                                   "parent: Must not be null.");
}

TEST_F(LabelDisplayTest, AFailedConstructionLeavesTheParent)
{
    // The font is looked up after the label joined its parent.
    const std::size_t before = desktop->GetChildCount();
    testing::internal::CaptureStderr();
    // The unknown font makes the constructor throw when the label is already a child of the
    // desktop. The child count afterwards shows that it was taken out again.
    EXPECT_THROW(GC::New<Label>(desktop, u"x", 10, "No Such Font", 12), std::exception);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(desktop->GetChildCount(), before);
}

// Follows one link through normal, hovered and normal again, reading the colour from a painted
// frame each time, with the clicks tested while it is hovered.
TEST_F(LabelDisplayTest, ALinkLabelBrightensUnderTheMouseAndRaisesLinkClickOnTheLeftButton)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    // The other labels are collapsed because InkInside counts any ink outside the link's box as a
    // failure.
    for (const char* key : {"Title", "Literal", "Narrow", "Single", "Right", "Big"})
        keys.at(key)->SetVisibility(Visibility::Collapsed);
    auto* link = Find<LinkLabel>(keys, "Link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetTypeName(), "LinkLabel");
    auto* probe = GC::New<LinkProbe>();
    link->LinkClick().Subscribe<&LinkProbe::OnLinkClick>(probe);
    link->Click().Subscribe<&LinkProbe::OnClick>(probe);

    // Read from a layout it shows the normal colour before it is ever hovered.
    MoveMouse(300, 230);
    PaintFrame();
    // Measured once and used for the later frames as well: hovering changes the link's colour, so
    // the middle pixel stays the one to compare.
    const RectI ink = InkInside(link);
    const std::uint32_t normal = Rgba(153, 217, 234);
    const std::uint32_t hot = Rgba(188, 231, 241);
    EXPECT_TRUE(Near(MiddleOf(ink), normal)) << std::hex << MiddleOf(ink);
    EXPECT_FALSE(link->IsHot());

    const float x = static_cast<float>(ink.left + ink.right) / 2.0f;
    const float y = static_cast<float>(ink.top + ink.bottom) / 2.0f;
    MoveMouse(x, y);
    ASSERT_EQ(manager->GetHoveredElement(), link);
    PaintFrame();
    EXPECT_TRUE(link->IsHot());
    EXPECT_TRUE(Near(MiddleOf(ink), hot)) << std::hex << MiddleOf(ink);

    // The left button raises LinkClick in place of the plain Click: one counter goes up and the
    // other list stays empty.
    ClickMouse(x, y, 0);
    EXPECT_EQ(probe->linkClicks, 1);
    EXPECT_TRUE(probe->clicks.empty());
    // A link never takes the focus from a press.
    EXPECT_NE(manager->GetFocusedElement(), link);
    // Any other button gives the plain click. (Through the manager a right press is not claimed
    // by the link, so its click goes to whoever claims the press.)
    MouseButtonEventArgs right(x, y, 2);
    // Calls the handler itself with button 2. It must raise Click with that number, leave
    // LinkClick alone and not mark the event as handled.
    link->OnClick(right);
    EXPECT_EQ(probe->linkClicks, 1);
    EXPECT_EQ(probe->clicks, std::vector<int>{2});
    EXPECT_FALSE(right.IsHandled());

    MoveMouse(300, 230);
    PaintFrame();
    EXPECT_FALSE(link->IsHot());
    EXPECT_TRUE(Near(MiddleOf(ink), normal)) << std::hex << MiddleOf(ink);
}

// Plays the routing by hand: each press goes to the label first and on to the panel if it was not
// handled. A link and a plain label with two buttons each make four presses.
TEST_F(LabelDisplayTest, ALeftPressOnALinkStaysWithTheLink)
{
    Testing::EventLog log;
    auto* panel = GC::New<ContainerControl>(desktop);
    log.Listen(panel->MouseDown(), "panel down");
    auto* link = GC::New<LinkLabel>(panel);
    auto* label = GC::New<Label>(panel);
    // The cast gives both entries of the braced list the type Label*; with two different pointer
    // types the loop would not compile.
    for (Label* each : {static_cast<Label*>(link), label})
    {
        for (std::uint8_t button : {std::uint8_t(0), std::uint8_t(2)})
        {
            MouseButtonEventArgs press(1, 1, button);
            each->OnMouseDown(press);
            if (!press.IsHandled())
                panel->OnMouseDown(press);
        }
    }
    // Only the link's left press does not reach the panel.
    const std::string down = "panel down " + std::to_string(panel->GetId());
    // A log line is the event's name followed by the id of the element that raised it. Four
    // presses less the link's left one leave three equal lines.
    EXPECT_EQ(log.lines, (std::vector<std::string>{down, down, down}));
}

// A link built in code starts with the manager's standard operation and draws white, unlike one
// read from a layout. Being painted while hovered moves it to the link colours, and it does not
// return to white afterwards.
TEST_F(LabelDisplayTest, ALinkMadeByCodeKeepsItsBlitterUntilPaintedHot)
{
    auto* link = GC::New<LinkLabel>(desktop);
    link->SetText(kBlocks);
    link->SetFontByName("Sans", 24);
    link->SetPosition(PointF{40, 40});
    MoveMouse(300, 230);
    PaintFrame();
    const RectI ink = InkInside(link);
    EXPECT_TRUE(Near(MiddleOf(ink), Rgba(255, 255, 255))) << std::hex << MiddleOf(ink);
    EXPECT_EQ(link->GetBlitter(), manager->GetStandardOperation());

    // Two pixels in from the ink's top left corner, which is inside the link's box.
    MoveMouse(static_cast<float>(ink.left + 2), static_cast<float>(ink.top + 2));
    // This frame, painted with the mouse over the link, is what makes the change; the second one
    // shows the normal link colour that is left once the mouse has gone.
    PaintFrame();
    MoveMouse(300, 230);
    PaintFrame();
    EXPECT_TRUE(Near(MiddleOf(ink), Rgba(153, 217, 234))) << std::hex << MiddleOf(ink);
}

} // namespace
} // namespace Corvanth
