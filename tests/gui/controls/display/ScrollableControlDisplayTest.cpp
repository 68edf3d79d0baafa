// Scrollable controls in a real window with the sample skin: the ranges and clamped offsets, the
// bars following the offset and the offset following the bars (but not during the control's own
// arrangement), bringing an interval into view, the wheel, the visibility modes, clicks on empty
// content, the layout names and attributes, and the content drawn shifted and clipped at scale 1
// and 2.

#include "ControlsDisplayTest.h"
#include "core/Exceptions.h"
#include "gui/Element.h"
#include "gui/controls/Container.h"
#include "gui/controls/HScrollBar.h"
#include "gui/controls/Picture.h"
#include "gui/controls/ScrollableArea.h"
#include "gui/controls/ScrollableControl.h"
#include "gui/controls/VScrollBar.h"
#include "support/ExpectThrowText.h"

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

// A container of a fixed size that a test can have handle the wheel.
class Content : public Container
{
public:
    Content(Element* parent, float width, float height) : Container(parent)
    {
        SetWidth(width);
        SetHeight(height);
    }
    void OnMouseWheel(MouseWheelEventArgs& args) override
    {
        Container::OnMouseWheel(args);
        if (takesWheel)
            args.MarkHandled();
    }

    bool takesWheel = false;
};

class ScrollableControlDisplayTest : public Testing::ControlsDisplayTest
{
protected:
    // A control at (10, 10) of 116 x 100 with its bars; its viewport is 100 x 100 (less the
    // horizontal bar when there is one).
    ScrollableControl* AddControl(bool horizontal, bool vertical)
    {
        auto* control = GC::New<ScrollableControl>(desktop, horizontal, vertical);
        control->CreateParts();
        control->SetPosition(PointF{10, 10});
        control->SetWidth(116);
        control->SetHeight(100);
        return control;
    }
};

TEST_F(ScrollableControlDisplayTest, ContentTallerThanTheViewportGivesARangeAndClampedOffsets)
{
    ScrollableControl* control = AddControl(false, true);
    GC::New<Content>(control->GetArea(), 80, 300);
    manager->UpdateLayout();
    EXPECT_EQ(control->GetArea()->GetClientWidth(), 100.0f);
    EXPECT_EQ(control->GetArea()->GetClientHeight(), 100.0f);
    EXPECT_EQ(control->GetScrollRange().bottom, 200.0f);
    EXPECT_EQ(control->GetScrollRange().right, 0.0f);
    EXPECT_EQ(control->GetVBar()->GetMaximum(), 200.0f);
    EXPECT_FALSE(control->GetVBar()->HasFlag(Element::Hidden));
    struct Case
    {
        float requested;
        float offset;
    };
    const Case cases[] = {{0, 0},     {150, 150}, {199, 199},  {200, 199},
                          {500, 199}, {-5, 0},    {42.4f, 42}, {42.5f, 43}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        control->SetScrollPosition(0, c.requested);
        EXPECT_EQ(control->GetScrollY(), c.offset);
        EXPECT_EQ(control->GetScrollX(), 0.0f);
        manager->UpdateLayout();
        // The viewport shows the content from the offset on.
        EXPECT_EQ(control->GetArea()->GetClientRectangle().top, c.offset);
    }

    // Scrolling by a delta starts from the clamped offset.
    control->SetScrollPosition(0, 500);
    control->ScrollByY(-10);
    EXPECT_EQ(control->GetScrollY(), 189.0f);
    // Content that fits has an empty range: the offset is 0 and the bar hides.
    control->GetArea()->GetChild(0)->SetHeight(60);
    manager->UpdateLayout();
    EXPECT_EQ(control->GetScrollRange().bottom, 0.0f);
    EXPECT_EQ(control->GetScrollY(), 0.0f);
    EXPECT_TRUE(control->GetVBar()->HasFlag(Element::Hidden));
}

TEST_F(ScrollableControlDisplayTest, BarsAndOffsetFollowEachOther)
{
    ScrollableControl* control = AddControl(true, true);
    GC::New<Content>(control->GetArea(), 250, 300);
    manager->UpdateLayout();
    EXPECT_EQ(control->GetScrollRange(), (RectF{0, 150, 0, 216}));
    control->SetScrollPosition(30, 40);
    EXPECT_EQ(control->GetHBar()->GetValue(), 30.0f);
    EXPECT_EQ(control->GetVBar()->GetValue(), 40.0f);
    control->GetVBar()->SetValue(70);
    EXPECT_EQ(control->GetScrollY(), 70.0f);
    EXPECT_FALSE(control->IsArrangeValid());
    control->GetHBar()->SetValue(12);
    EXPECT_EQ(control->GetScrollX(), 12.0f);
    manager->UpdateLayout();
    EXPECT_EQ(control->GetArea()->GetClientRectangle().left, 12.0f);
    EXPECT_EQ(control->GetArea()->GetClientRectangle().top, 70.0f);

    // A bar set to the value it has leaves the layout valid.
    ASSERT_TRUE(control->IsArrangeValid());
    control->GetVBar()->SetValue(70);
    control->GetHBar()->SetValue(12);
    EXPECT_TRUE(control->IsArrangeValid());
    EXPECT_TRUE(control->GetArea()->IsArrangeValid());
}

TEST_F(ScrollableControlDisplayTest, BarChangedByTheControlsOwnArrangementLeavesTheOffsetAlone)
{
    ScrollableControl* control = AddControl(false, true);
    auto* content = GC::New<Content>(control->GetArea(), 80, 300);
    manager->UpdateLayout();
    control->SetScrollPosition(0, 150);
    manager->UpdateLayout();
    // The content shrinks: the arrangement narrows the bar's range, which moves the bar's value.
    content->SetHeight(150);
    manager->UpdateLayout();
    EXPECT_EQ(control->GetVBar()->GetValue(), 50.0f);
    EXPECT_EQ(control->GetRequestedOffset().y, 150.0f);
    EXPECT_EQ(control->GetScrollY(), 49.0f);
    // Grown again, the content is shown where it was asked for.
    content->SetHeight(300);
    manager->UpdateLayout();
    EXPECT_EQ(control->GetScrollY(), 150.0f);
}

TEST_F(ScrollableControlDisplayTest, EnsureVisibleScrollsTheLeastThatShowsTheInterval)
{
    ScrollableControl* control = AddControl(true, true);
    GC::New<Content>(control->GetArea(), 400, 400);
    manager->UpdateLayout();
    ASSERT_EQ(control->GetArea()->GetClientHeight(), 84.0f);
    struct Case
    {
        float from;
        float start;
        float end;
        float offset;
    };
    // The viewport is 84 high.
    const Case cases[] = {
        {0, 250, 270, 186},   {0, 50, 60, 0},  {186, 190, 200, 186}, {186, 100, 120, 100},
        {100, 150, 300, 150}, {150, 0, 84, 0}, {0, 0, 84, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        control->SetScrollPosition(7, c.from);
        control->EnsureVisibleY(c.start, c.end);
        EXPECT_EQ(control->GetScrollY(), c.offset);
        EXPECT_EQ(control->GetScrollX(), 7.0f);
    }
    control->SetScrollPosition(0, 3);
    control->EnsureVisibleX(250, 270);
    EXPECT_EQ(control->GetScrollX(), 170.0f);
    EXPECT_EQ(control->GetScrollY(), 3.0f);
}

TEST_F(ScrollableControlDisplayTest, EnsureVisibleYFromTheTopOfAHundredHighViewport)
{
    ScrollableControl* control = AddControl(false, true);
    GC::New<Content>(control->GetArea(), 80, 300);
    manager->UpdateLayout();
    control->EnsureVisibleY(250, 270);
    EXPECT_EQ(control->GetScrollY(), 170.0f);
    control->EnsureVisibleY(200, 210);
    EXPECT_EQ(control->GetScrollY(), 170.0f);
}

TEST_F(ScrollableControlDisplayTest, WheelMovesTheVerticalBarByItsLargeChangeUnlessTheContentTookIt)
{
    ScrollableControl* control = AddControl(false, true);
    auto* content = GC::New<Content>(control->GetArea(), 80, 300);
    manager->UpdateLayout();
    control->SetScrollPosition(0, 20);
    MoveTo(50, 50);
    ASSERT_EQ(manager->GetWheelTarget(), content);
    struct Case
    {
        std::int32_t delta;
        bool contentTakes;
        float offset;
    };
    const Case cases[] = {{1, false, 25}, {1, false, 30}, {-1, false, 25}, {1, true, 25}, {-1, true, 25}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delta);
        content->takesWheel = c.contentTakes;
        MouseWheelEventArgs args(50, 50, c.delta);
        manager->OnInputMouseWheel(args);
        EXPECT_EQ(control->GetScrollY(), c.offset);
    }

    // Without a vertical bar the wheel passes by.
    ScrollableControl* across = AddControl(true, false);
    across->SetPosition(PointF{150, 10});
    GC::New<Content>(across->GetArea(), 300, 50);
    manager->UpdateLayout();
    EXPECT_FALSE(across->HasFlag(0x4000));
    EXPECT_TRUE(control->HasFlag(0x4000));
    MouseWheelEventArgs args(0, 0, 1);
    across->OnMouseWheel(args);
    EXPECT_FALSE(args.IsHandled());
    EXPECT_EQ(across->GetScrollX(), 0.0f);
}

TEST_F(ScrollableControlDisplayTest, VisibilityModesDecideWhetherTheBarsShowAndTakeRoom)
{
    struct Case
    {
        ScrollVisibility visibility;
        float contentHeight;
        bool barHidden;
        float viewportWidth;
    };
    const Case cases[] = {
        {ScrollVisibility::Auto, 60, true, 100},       {ScrollVisibility::Auto, 300, false, 100},
        {ScrollVisibility::Always, 60, false, 100},    {ScrollVisibility::Collapse, 60, true, 116},
        {ScrollVisibility::Collapse, 300, false, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.contentHeight);
        ScrollableControl* control = AddControl(false, true);
        auto* content = GC::New<Content>(control->GetArea(), 80, c.contentHeight);
        content->SetHStretch(true);
        control->SetScrollVisibility(c.visibility);
        manager->UpdateLayout();
        EXPECT_EQ(control->GetVBar()->HasFlag(Element::Hidden), c.barHidden);
        EXPECT_EQ(control->GetArea()->GetClientWidth(), c.viewportWidth);
        EXPECT_EQ(content->GetClientWidth(), c.viewportWidth);
        Element::RemoveChild(desktop, control);
    }
    ExpectThrowText<BadImageFormatException>([] { ScrollableControl::ParseScrollVisibility("Never"); },
                                             "Unrecognized ScrollVisibility.");
}

TEST_F(ScrollableControlDisplayTest, PickChildrenOnlyLetsClicksOnEmptyContentThrough)
{
    auto* below = GC::New<Content>(desktop, 200, 200);
    ScrollableControl* control = AddControl(false, true);
    auto* item = GC::New<Content>(control->GetArea(), 40, 40);
    manager->UpdateLayout();
    struct Case
    {
        bool pickChildrenOnly;
        float x;
        float y;
        Element* hit;
    };
    const Case cases[] = {
        {false, 20, 20, item},
        {false, 80, 80, control->GetArea()},
        {true, 20, 20, item},
        {true, 80, 80, below},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        control->SetFlag(Element::PickChildrenOnly, c.pickChildrenOnly);
        MoveTo(c.x, c.y);
        manager->InvalidateHover();
        manager->UpdateChains();
        EXPECT_EQ(manager->GetHoveredElement(), c.hit);
    }
}

// The layout names, each case in a layout of its own.
class ScrollableLayoutTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    ScrollableLayoutTest() : ControlsLayoutDisplayTest("<Gui />") {}

    ElementKeyMap Load(const std::string& body)
    {
        data.WriteFile("Gui/Forms/Test/Scroll.xml", "<Gui>" + body + "</Gui>");
        return Element::FromFile("Gui/Forms/Test/Scroll.xml", desktop);
    }
};

TEST_F(ScrollableLayoutTest, ElementNamesChooseTheBarsAndChildrenGoIntoTheViewport)
{
    struct Case
    {
        const char* element;
        bool horizontal;
        bool vertical;
    };
    const Case cases[] = {
        {R"(<Scrollable Key="S">)", true, true},
        {R"(<HScrollable Key="S">)", true, false},
        {R"(<VScrollable Key="S">)", false, true},
        {R"(<ScrollableControl Key="S">)", false, false},
        {R"(<ScrollableControl Key="S" Horizontal="True">)", true, false},
        {R"(<Scrollable Key="S" Vertical="False">)", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        std::string name(c.element + 1, std::string_view(c.element).find(' ') - 1);
        const ElementKeyMap keys = Load(std::string(c.element) + R"(<Container Key="C" /></)" + name + ">");
        auto* control = Find<ScrollableControl>(keys, "S");
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetHBar() != nullptr, c.horizontal);
        EXPECT_EQ(control->GetVBar() != nullptr, c.vertical);
        EXPECT_EQ(control->HasFlag(0x4000), c.vertical);
        EXPECT_TRUE(control->HasFlag(Element::ClipChildren));
        EXPECT_FALSE(control->HasFlag(Element::TabCycle));
        ASSERT_NE(control->GetArea(), nullptr);
        EXPECT_EQ(control->GetArea()->GetParentElement(), control);
        EXPECT_EQ(control->GetArea()->GetTypeName(), "ScrollableArea");
        EXPECT_EQ(keys.at("C")->GetParentElement(), control->GetArea());
        Element::RemoveChild(desktop, control);
    }
}

TEST_F(ScrollableLayoutTest, AttributesReachTheVerticalBarAndTheVisibility)
{
    const ElementKeyMap keys = Load(R"(<VScrollable Key="V" ScrollsToEnd="True" ScrollVisibility="Collapse" />
                                       <HScrollable Key="H" ScrollsToEnd="True" ScrollVisibility="Always" />)");
    auto* v = Find<ScrollableControl>(keys, "V");
    auto* h = Find<ScrollableControl>(keys, "H");
    ASSERT_TRUE(v && h);
    EXPECT_TRUE(v->GetScrollsToEnd());
    EXPECT_TRUE(v->GetVBar()->GetScrollsToEnd());
    EXPECT_EQ(v->GetScrollVisibility(), ScrollVisibility::Collapse);
    EXPECT_FALSE(h->GetScrollsToEnd());
    EXPECT_EQ(h->GetScrollVisibility(), ScrollVisibility::Always);

    const std::size_t children = desktop->GetChildCount();
    try
    {
        Load(R"(<Scrollable ScrollVisibility="auto" />)");
        ADD_FAILURE() << "loaded";
    }
    catch (const BadImageFormatException& error)
    {
        EXPECT_EQ(std::string(error.what()), "Unrecognized ScrollVisibility.");
    }
    EXPECT_EQ(desktop->GetChildCount(), children);
}

// One frame of a scrolled view at GUI scale 1 and 2, with art of the test's own in place of the
// bar's skin so that each part has one colour: the content shows shifted by the offset and
// clipped to the viewport, and the bar's parts lie where its layout puts them.
class ScrollPixelTest : public Testing::ControlsDisplayTest, public testing::WithParamInterface<float>
{
protected:
    static constexpr std::uint32_t kRed = 0xFF0000FFu;
    static constexpr std::uint32_t kGreen = 0xFF00FF00u;
    static constexpr std::uint32_t kYellow = 0xFF00FFFFu;
    static constexpr std::uint32_t kCyan = 0xFFFFFF00u;
    static constexpr std::uint32_t kBlue = 0xFFFF8000u;
    static constexpr std::uint32_t kMagenta = 0xFFFF00FFu;
    static constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

    void SetUp() override
    {
        ControlsDisplayTest::SetUp();
        const char* skin = "Gui/Art/Skin/";
        WriteImage(std::string(skin) + "Scroll Ball@4x.png", 64, 64, kYellow);
        WriteImage(std::string(skin) + "VScroll-U-Back@4x.png", 64, 64, kCyan);
        WriteImage(std::string(skin) + "VScroll-M-Back@4x.png", 64, 64, kBlue);
        WriteImage(std::string(skin) + "VScroll-D-Back@4x.png", 64, 64, kMagenta);
        WriteImage(std::string(skin) + "VScroll-U@4x.png", 64, 64, kWhite);
        WriteImage(std::string(skin) + "VScroll-D@4x.png", 64, 64, kWhite);
        // Content 50 x 200: red above 100, green below.
        std::vector<std::uint32_t> tall(50 * 200, kRed);
        std::fill(tall.begin() + 50 * 100, tall.end(), kGreen);
        WriteImage("Gui/Art/Test/Tall.png", 50, 200, tall);
        testing::internal::CaptureStderr();
        manager = GC::New<GuiManager>(fileSystem, window, GetParam(), nullptr, nullptr, nullptr, false);
        testing::internal::GetCapturedStderr();
        desktop = manager->GetDesktop();
    }

    // The device pixel at a point given in GUI units.
    std::uint32_t AtUnits(float x, float y) const
    {
        return At(static_cast<std::int32_t>(x * GetParam()), static_cast<std::int32_t>(y * GetParam()));
    }
};

TEST_P(ScrollPixelTest, ContentIsShiftedByTheOffsetAndClippedAndTheBarPartsLieInPlace)
{
    // At (8, 8), 66 x 80: a viewport of 50 x 80 and a bar at x 58..74 whose track runs 24..72.
    auto* control = GC::New<ScrollableControl>(desktop, false, true);
    control->CreateParts();
    control->SetPosition(PointF{8, 8});
    control->SetWidth(66);
    control->SetHeight(80);
    auto* content = GC::New<Picture>(control->GetArea());
    content->SetImagePath("Gui/Art/Test/Tall.png");

    PaintFrame();
    EXPECT_TRUE(Near(AtUnits(30, 18), kRed));
    EXPECT_TRUE(Near(AtUnits(30, 86), kRed));
    EXPECT_EQ(AtUnits(30, 92), kBackground);
    // The thumb at the top of the track; the back pieces: the start from 19, the end up to 78.
    EXPECT_TRUE(Near(AtUnits(66, 30), kYellow));
    EXPECT_TRUE(Near(AtUnits(66, 16), kWhite));
    EXPECT_TRUE(Near(AtUnits(66, 45), kBlue));
    EXPECT_TRUE(Near(AtUnits(66, 70), kMagenta));
    EXPECT_TRUE(Near(AtUnits(66, 84), kWhite));

    // Halfway down the range of 120 the thumb lies at 40..56, and viewport row 10 shows content
    // row 70 and row 45 content row 105.
    control->SetScrollPosition(0, 60);
    PaintFrame();
    EXPECT_TRUE(Near(AtUnits(30, 18), kRed));
    EXPECT_TRUE(Near(AtUnits(30, 53), kGreen));
    EXPECT_TRUE(Near(AtUnits(30, 86), kGreen));
    EXPECT_EQ(AtUnits(30, 92), kBackground);
    EXPECT_EQ(AtUnits(30, 4), kBackground);
    EXPECT_TRUE(Near(AtUnits(66, 48), kYellow));
    EXPECT_TRUE(Near(AtUnits(66, 30), kCyan));
    EXPECT_TRUE(Near(AtUnits(66, 60), kBlue));
    Testing::VideoWindowTest::DumpFrame(*window);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScrollPixelTest, testing::Values(1.0f, 2.0f));

// One frame of both bars and a scrolled view in the sample skin, to look at
// (VELMOR_FRAME_DUMP names the file).
TEST_F(ScrollableControlDisplayTest, SampleSkinFrame)
{
    ScrollableControl* control = AddControl(true, true);
    GC::New<Content>(control->GetArea(), 300, 300);
    control->GetVBar()->SetScrollsToEnd(true);
    auto* slider = GC::New<HScrollBar>(desktop);
    slider->SetPosition(PointF{10, 150});
    slider->SetWidth(200);
    slider->SetSliderMode(true);
    slider->SetValue(75);
    auto* tall = GC::New<VScrollBar>(desktop);
    tall->SetPosition(PointF{250, 10});
    tall->SetHeight(200);
    tall->SetValue(30);
    control->SetScrollPosition(100, 150);
    PaintFrame();
    // The thumbs are drawn over their tracks.
    const std::uint32_t thumb = At(258, 10 + 16 + 8 + static_cast<std::int32_t>(0.3f * 152));
    EXPECT_NE(thumb, kBackground);
    EXPECT_NE(thumb, At(258, 190));
    Testing::VideoWindowTest::DumpFrame(*window);
}

} // namespace
} // namespace Corvanth
