// Tool tips in a real window: the one active tool tip of a manager, the text tool tips that
// layouts and code attach to controls, and where the overlay draws them, read back from frames
// painted the way the frame step paints them (the tree, then the Painted event).

#include "ControlsDisplayTest.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/ControlTestSupport.h"
#include "gui/Element.h"
#include "gui/controls/Label.h"
#include "gui/controls/LinkLabel.h"
#include "gui/controls/Picture.h"
#include "gui/controls/RegisterGuiElements.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/ToolTip.h"
#include "platform/gl/BlitManager.h"
#include "support/ExpectThrowText.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::Rgba;

const std::uint32_t kMarker = Rgba(255, 0, 255);

const char* const kLayout = R"(<?xml version="1.0" encoding="utf-8" ?>
<Gui>
  <Label Key="Hint" X="100" Y="100" Width="80" Text="hover me" ToolTip="@lang:Sample.Title" />
  <Label Key="Plain" X="100" Y="160" Width="80" Text="no tip" />
  <LinkLabel Key="Link" X="20" Y="200" Text="a link" ToolTip="Goes somewhere" />
</Gui>
)";

class ToolTipDisplayTest : public Testing::ControlsLayoutDisplayTest
{
protected:
    ToolTipDisplayTest() : ControlsLayoutDisplayTest(kLayout) {}

    void SetUp() override
    {
        ControlsLayoutDisplayTest::SetUp();
        operation = BlitManager::Instance().GetDefaultOperation();
    }

    // As the frame step: the tree, then whatever the Painted event draws over it.
    void PaintFrameWithOverlay()
    {
        manager->UpdateLayout();
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
        manager->PushOrthoProjection(false);
        Painter* painter = manager->GetPainter();
        desktop->PaintIfVisible(painter);
        PaintEventArgs args(painter);
        manager->Painted.Raise(manager, args);
        ASSERT_EQ(painter->GetDepth(), 0u);
        manager->PopProjection();
        frame = ReadFrame(*window);
    }

    // A small square at the tool tip's own origin, drawn over its frame.
    void AddMarker(ToolTip* toolTip)
    {
        auto* marker = GC::New<Testing::FilledContainer>(toolTip, RectF{0, 3, 0, 3}, RectF{0, 3, 0, 3},
                                                         Color::FromArgb(255, 255, 0, 255), operation);
        marker->SetWidth(3.0f);
        marker->SetHeight(3.0f);
    }
    // The top-left pixel of the marker, if it was drawn.
    std::optional<PointI> FindMarker() const
    {
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                if (At(x, y) == kMarker)
                    return PointI{x, y};
        return std::nullopt;
    }

    Control* AddControl(const RectF& box)
    {
        auto* control = GC::New<ContainerControl>(desktop);
        control->SetPosition(PointF{box.left, box.top});
        control->SetWidth(box.Width());
        control->SetHeight(box.Height());
        return control;
    }

    void MoveMouse(float x, float y)
    {
        MouseMotionEventArgs motion(x, y, 0, 0.0f, 0.0f);
        manager->OnInputMouseMove(motion);
    }

    std::size_t CountToolTipsOnTheDesktop() const
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i < desktop->GetChildCount(); ++i)
            count += desktop->GetChild(i)->GetTypeName() == "ToolTip" ? 1 : 0;
        return count;
    }

    // The text of the active tool tip's label.
    std::u16string ActiveText() const
    {
        ToolTip* active = ToolTip::GetActive(manager);
        if (active == nullptr || active->GetFrame()->GetChildCount() == 0)
            return u"(none)";
        return dynamic_cast<Label*>(active->GetFrame()->GetChild(0))->GetText();
    }

    RenderOperation* operation = nullptr;
};

TEST_F(ToolTipDisplayTest, AManagerShowsOneToolTipAtATime)
{
    Control* owner = AddControl(RectF{10, 70, 10, 30});
    Label* firstLabel = nullptr;
    ToolTip* first = ToolTip::ShowText(owner, u"one", firstLabel);
    EXPECT_EQ(ToolTip::GetActive(manager), first);
    EXPECT_EQ(first->GetParentElement(), desktop);
    EXPECT_EQ(first->GetTypeName(), "ToolTip");
    EXPECT_EQ(first->GetOwner(), owner);
    EXPECT_TRUE(ToolTip::IsShownFor(owner));
    EXPECT_FALSE(first->HasFlag(Element::AcceptsFocus));
    EXPECT_TRUE(first->HasFlag(Element::Unpickable));
    // The label sits in a shaded frame with the narrow padding, centred and at most 320 wide.
    EXPECT_EQ(firstLabel->GetParentElement(), first->GetFrame());
    EXPECT_TRUE(first->GetFrame()->IsShaded());
    EXPECT_EQ(first->GetFrame()->GetPadding().top, 2.0f);
    EXPECT_EQ(firstLabel->GetTextAlignment(), TextAlignment::Center);
    EXPECT_TRUE(firstLabel->GetMeasureTextBounds());
    EXPECT_EQ(firstLabel->GetMaxWidth(), 320.0f);

    ToolTip* second = ToolTip::ShowText(owner, u"two");
    EXPECT_EQ(ToolTip::GetActive(manager), second);
    EXPECT_EQ(first->GetParentElement(), nullptr);
    EXPECT_EQ(CountToolTipsOnTheDesktop(), 1u);
    EXPECT_EQ(manager->GetNamedObjects().count("ActiveToolTip"), 1u);
    EXPECT_EQ(ActiveText(), u"two");

    // Closing someone else's tool tip leaves this one; closing the owner's removes it and its entry.
    Control* other = AddControl(RectF{100, 120, 10, 30});
    ToolTip::CloseFor(other);
    EXPECT_EQ(ToolTip::GetActive(manager), second);
    ToolTip::CloseFor(owner);
    EXPECT_EQ(ToolTip::GetActive(manager), nullptr);
    EXPECT_EQ(manager->GetNamedObjects().count("ActiveToolTip"), 0u);
    EXPECT_EQ(CountToolTipsOnTheDesktop(), 0u);
    EXPECT_FALSE(ToolTip::IsShownFor(owner));
    // Closed tool tips draw nothing, even while their overlay handler still hears the frame.
    AddMarker(first);
    AddMarker(second);
    PaintFrameWithOverlay();
    EXPECT_FALSE(FindMarker());
}

TEST_F(ToolTipDisplayTest, ArgumentsAreChecked)
{
    auto* detached = GC::New<ContainerControl>();
    ExpectThrowText<std::invalid_argument>([&] { ToolTip::GetOrCreate(detached); },
                                           "owner: Can't get manager.");
    ExpectThrowText<std::invalid_argument>([&] { ToolTip::ShowText(detached, u"tip"); },
                                           "owner: Can't get manager.");
    ExpectThrowText<NullPointerException>([&] { ToolTip::GetOrCreate(nullptr); }, "owner: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { ToolTip::Attach(nullptr, u"tip"); },
                                          "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { ToolTip::GetActive(nullptr); }, "manager: Must not be null.");
    ToolTip* toolTip = ToolTip::ShowText(AddControl(RectF{0, 10, 0, 10}), u"tip");
    ExpectThrowText<NullPointerException>([&] { ToolTip::SetAnchor(toolTip, nullptr, 0.0f); },
                                          "anchor: Must not be null.");
    EXPECT_EQ(ToolTip::GetActive(manager), toolTip);
}

TEST_F(ToolTipDisplayTest, TheToolTipStandsCentredAboveItsAnchorAndOnTheScreen)
{
    auto* picture = GC::New<Picture>(desktop);
    struct Case
    {
        const char* name;
        RectF box;
        bool onPicture;
        // Where the tool tip's top-left corner should be, from its size W x H; -1 for "centred
        // above" and "2 units into the anchor's top".
        float x;
        float y;
    };
    const Case cases[] = {
        {"above a control", RectF{100, 160, 100, 120}, false, -1, -1},
        {"above a picture, 2 lower", RectF{100, 160, 100, 120}, true, -1, -1},
        {"at the top edge, pushed down", RectF{100, 160, 0, 20}, false, -1, 0},
        {"at the left edge, pushed right", RectF{0, 10, 100, 120}, false, 0, -1},
        {"at the right edge, pushed left", RectF{310, 320, 100, 120}, false, 320, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Control* anchor = picture;
        if (c.onPicture)
        {
            picture->SetPosition(PointF{c.box.left, c.box.top});
            picture->SetWidth(c.box.Width());
            picture->SetHeight(c.box.Height());
        }
        else
        {
            anchor = AddControl(c.box);
        }
        ToolTip* toolTip = ToolTip::ShowText(anchor, u"A tip");
        AddMarker(toolTip);
        anchor->ShowToolTip(toolTip);
        EXPECT_EQ(toolTip->GetAnchor(), anchor);
        PaintFrameWithOverlay();
        const SizeF size = toolTip->GetDesiredSize();
        ASSERT_GT(size.width, 20.0f);
        ASSERT_GT(size.height, 10.0f);

        const float gap = c.onPicture ? 2.0f : 0.0f;
        float x = std::lround(c.box.left + c.box.Width() / 2.0f - size.width / 2.0f);
        if (c.x == 0.0f)
            x = 0.0f;
        else if (c.x > 0.0f)
            x = c.x - size.width;
        float y = std::lround(c.box.top - size.height + 2.0f + gap);
        if (c.y == 0.0f)
            y = 0.0f;
        const std::optional<PointI> marker = FindMarker();
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->x, static_cast<std::int32_t>(x));
        EXPECT_EQ(marker->y, static_cast<std::int32_t>(y));
        // The shaded frame is drawn from there.
        EXPECT_NE(At(marker->x + static_cast<std::int32_t>(size.width) / 2, marker->y + 5), kBackground);
        ToolTip::CloseActive(toolTip);
    }
}

TEST_F(ToolTipDisplayTest, HoveringALayoutsControlShowsItsLocalizedTipAndLeavingClosesIt)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* hint = dynamic_cast<Label*>(keys.at("Hint"));
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(hint->GetToolTipSource(), nullptr);
    EXPECT_EQ(keys.at("Plain")->GetTypeName(), "Label");
    EXPECT_EQ(dynamic_cast<Control*>(keys.at("Plain"))->GetToolTipSource(), nullptr);
    // Only the control holds the tip's provider.
    Testing::CollectWithRoots(manager, window);

    manager->UpdateLayout();
    MoveMouse(110, 105);
    ASSERT_EQ(manager->GetHoveredElement(), hint);
    ToolTip* shown = ToolTip::GetActive(manager);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetOwner(), hint);
    EXPECT_EQ(shown->GetAnchor(), hint);
    EXPECT_EQ(ActiveText(), u"Sample window");
    AddMarker(shown);
    PaintFrameWithOverlay();
    const std::optional<PointI> marker = FindMarker();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->x, std::lround(140.0f - shown->GetDesiredSize().width / 2.0f));
    EXPECT_EQ(marker->y, std::lround(102.0f - shown->GetDesiredSize().height));

    // Moving within the control keeps the same tool tip; leaving it closes it.
    MoveMouse(120, 106);
    EXPECT_EQ(ToolTip::GetActive(manager), shown);
    MoveMouse(110, 165);
    EXPECT_EQ(ToolTip::GetActive(manager), nullptr);
    EXPECT_EQ(CountToolTipsOnTheDesktop(), 0u);

    // The link label's tip shows its text as the layout gave it.
    MoveMouse(25, 205);
    EXPECT_EQ(ActiveText(), u"Goes somewhere");
    MoveMouse(300, 230);
    EXPECT_EQ(ToolTip::GetActive(manager), nullptr);
}

TEST_F(ToolTipDisplayTest, AttachingReplacesOrRemovesTheText)
{
    auto* label = GC::New<Label>(desktop, u"target", 100);
    label->SetPosition(PointF{50, 50});
    manager->UpdateLayout();
    ToolTip::Attach(label, u"first");
    ToolTip::Attach(label, u"second");
    MoveMouse(55, 55);
    EXPECT_EQ(ActiveText(), u"second");
    // Texts are shown as given.
    ToolTip::Attach(label, u"@lang:Sample.Title");
    Control::RefreshToolTip(label, false);
    EXPECT_EQ(ActiveText(), u"@lang:Sample.Title");

    // An empty text takes the tip away, and the showing one goes with the next refresh.
    ToolTip::Attach(label, u"");
    EXPECT_EQ(label->GetToolTipSource(), nullptr);
    Control::RefreshToolTip(label, false);
    EXPECT_EQ(ToolTip::GetActive(manager), nullptr);
    MoveMouse(300, 230);
    MoveMouse(55, 55);
    EXPECT_EQ(ToolTip::GetActive(manager), nullptr);

    ToolTip::Attach(label, u"back");
    ToolTip::Detach(label);
    EXPECT_EQ(label->GetToolTipSource(), nullptr);
}

// One frame of everything this part of the controls draws, to look at by eye
// (VELMOR_FRAME_DUMP names the raw RGBA file).
TEST_F(ToolTipDisplayTest, OneFrameOfLabelsALinkAndATip)
{
    const ElementKeyMap keys = Element::FromFile("Gui/Forms/Test/Layout.xml", desktop);
    auto* title = GC::New<Label>(desktop, u"Labels, a hot link and a tool tip", 300);
    title->SetPosition(PointF{10, 10});
    auto* wrapped = GC::New<Label>(
        desktop, u"A wrapped label: several words that do not fit on one line of 120 units.", 120);
    wrapped->SetPosition(PointF{10, 30});
    wrapped->SetTint(Color::FromArgb(255, 255, 220, 120));
    auto* link = dynamic_cast<LinkLabel*>(keys.at("Link"));
    manager->UpdateLayout();
    // The link hot under the mouse, and the hint's tool tip shown by code.
    MoveMouse(25, 205);
    ToolTip* toolTip = ToolTip::ShowText(keys.at("Hint"), u"A tool tip, centred above its control");
    dynamic_cast<Control*>(keys.at("Hint"))->ShowToolTip(toolTip);
    PaintFrameWithOverlay();
    PaintFrameWithOverlay();
    EXPECT_TRUE(link->IsHot());
    DumpFrame(*window);
}

} // namespace
} // namespace Corvanth
