// The layout side of the skinned border and divider over a desktop without services: the border's
// padding and 2-unit frame around its content by kind, and the divider's fixed thickness.

#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/ElementTestSupport.h"
#include "gui/GuiManager.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/SDivider.h"
#include "platform/window/SdlDriver.h"
#include "platform/support/SdlTestSupport.h"
#include "platform/window/Timer.h"

#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

class BorderTest : public Testing::SdlTest
{
protected:
    void SetUp() override
    {
        SdlTest::SetUp();
        SdlDriver::Initialize();
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
        // The same 640 by 480 area as the manager's screen, so the desktop has room to offer its
        // children.
        desktop->SetClientRectangle(RectF{0.0f, 640.0f, 0.0f, 480.0f});
        // The tests run layout through the manager, which therefore has to know the desktop before
        // UpdateLayout is called.
        manager->AttachDesktop(desktop);
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
};

TEST_F(BorderTest, ContentSitsInsideThePaddingAndTheFrame)
{
    struct Case
    {
        const char* name;
        float padding;
        // Padding plus the 2-unit frame, measured from the border's edge to the content.
        float inset;
        // Content plus the inset on both sides: 10 + 2 x 7 = 24 for the panel and 10 + 2 x 4 = 18
        // for the narrow kind.
        float size;
    };
    // Content of 10 by 10: padding on both sides, then the 2-unit frame on both sides.
    const Case cases[] = {
        {"panel border", SBorder::kPanelPadding, 7.0f, 24.0f},
        {"list or text-box border", SBorder::kNarrowPadding, 4.0f, 18.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The constructor adds the border to the parent it is given, so no AddChild is needed for
        // it, unlike the content below.
        auto* border = GC::New<SBorder>(desktop, c.padding);
        border->SetPosition(PointF{30, 40});
        auto* content = GC::New<Control>();
        content->SetWidth(10);
        content->SetHeight(10);
        Element::AddChild(border, content);
        // Desired size and content location are results of layout, so they are read only after
        // this call.
        manager->UpdateLayout();
        EXPECT_EQ(border->GetPadding(), (Thickness{c.padding, c.padding, c.padding, c.padding}));
        EXPECT_EQ(border->GetDesiredSize(), (SizeF{c.size, c.size}));
        EXPECT_EQ(content->GetLocation(), (PointF{c.inset, c.inset}));
        EXPECT_EQ(content->GetClientWidth(), 10.0f);
        EXPECT_TRUE(border->HasFlag(Element::PickChildrenOnly));
        EXPECT_EQ(border->GetTypeName(), "SBorder");
        // Each case starts without the border of the one before.
        Element::RemoveChild(desktop, border);
    }
    // Without a parent it is made but added nowhere.
    EXPECT_EQ(GC::New<SBorder>(nullptr)->GetParentElement(), nullptr);
}

TEST_F(BorderTest, SettingsAreKeptAndAnEmptyBorderIsItsFrame)
{
    // No padding is given and there is no content, so what remains is the frame: 2 + 2 = 4 each
    // way.
    auto* border = GC::New<SBorder>(desktop);
    EXPECT_FALSE(border->IsBright() || border->IsDecorative() || border->IsShaded());
    border->SetBright(true);
    border->SetDecorative(true);
    border->SetShaded(true);
    EXPECT_TRUE(border->IsBright() && border->IsDecorative() && border->IsShaded());
    manager->UpdateLayout();
    EXPECT_EQ(border->GetDesiredSize(), (SizeF{4, 4}));
}

// Only the length is set on each divider; the 12 units across come from its own measuring.
TEST_F(BorderTest, DividerIsTwelveAcrossAndTakesTheLengthOffered)
{
    auto* horizontal = GC::New<SDivider>(desktop, true);
    horizontal->SetWidth(200);
    auto* vertical = GC::New<SDivider>(desktop, false);
    vertical->SetHeight(150);
    // Starts at 300, clear of the horizontal divider that ends at 200.
    vertical->SetPosition(PointF{300, 0});
    manager->UpdateLayout();
    EXPECT_EQ(horizontal->GetClientRectangle().Width(), 200.0f);
    EXPECT_EQ(horizontal->GetClientRectangle().Height(), 12.0f);
    EXPECT_EQ(vertical->GetClientRectangle().Width(), 12.0f);
    EXPECT_EQ(vertical->GetClientRectangle().Height(), 150.0f);

    // Turning it changes what it measures.
    vertical->SetHorizontal(true);
    // No layout runs after the turn, so the setter itself must have invalidated the measure; the
    // new size would come with the next UpdateLayout.
    EXPECT_FALSE(vertical->IsMeasureValid());
    EXPECT_TRUE(vertical->IsHorizontal());
    EXPECT_EQ(horizontal->GetTypeName(), "SDivider");
}

} // namespace
} // namespace Corvanth
