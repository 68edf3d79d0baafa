// The plain panels and the portrait boxes: type names, picking and debug texts.

#include "gui/controls/Container.h"

#include "PanelTestSupport.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "gui/controls/Grid.h"
#include "gui/controls/Layout.h"
#include "gui/controls/PortraitContainer.h"
#include "gui/controls/PortraitViewContainer.h"
#include "gui/controls/Stack.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

class ContainerTest : public Testing::PanelTest
{
protected:
    // Gives an element a box in its parent's client coordinates.
    static void Place(Element* element, const RectF& box)
    {
        element->SetLocation(PointF{box.left, box.top});
        element->SetClientRectangle(RectF{0, box.Width(), 0, box.Height()});
    }
    // Hits inside a plain container that covers the screen, whatever else the desktop holds.
    Element* HitAt(std::int32_t x, std::int32_t y) { return area->HitTest(PointI{x, y}, 0, 0); }
    Container* MakeArea()
    {
        area = GC::New<Container>(desktop);
        Place(area, RectF{0, 800, 0, 600});
        return area;
    }

    Container* area = nullptr;
};

TEST_F(ContainerTest, PanelsReportTheirTypeNames)
{
    const struct
    {
        Element* element;
        const char* typeName;
    } cases[] = {
        {GC::New<Container>(desktop), "Container"},
        // A layout reports the name of the class it derives from.
        {GC::New<Layout>(desktop), "Container"},
        {GC::New<Stack>(desktop), "Stack"},
        {GC::New<Grid>(desktop), "Grid"},
        {GC::New<PortraitViewContainer>(desktop), "PortraitViewContainer"},
        {GC::New<PortraitContainer>(desktop, "Body"), "PortraitContainer"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.element->GetTypeName(), c.typeName);
        EXPECT_EQ(c.element->GetParentElement(), desktop);
    }
    ExpectThrowText<NullPointerException>([] { GC::New<Container>(nullptr); },
                                          "##variable: Must not be null.");
}

TEST_F(ContainerTest, LayoutsPassTheMouseAndTheFocusToTheirChildren)
{
    MakeArea();
    auto* container = GC::New<Container>(area);
    auto* layout = GC::New<Layout>(area);
    EXPECT_TRUE(container->HasFlag(Element::AcceptsFocus));
    EXPECT_FALSE(layout->HasFlag(Element::Unpickable));
    Element* const panels[] = {layout, GC::New<Stack>(desktop, true), GC::New<Grid>(desktop)};
    for (Element* panel : panels)
    {
        EXPECT_TRUE(panel->HasFlag(Element::PickChildrenOnly)) << panel->GetTypeName();
        EXPECT_FALSE(panel->HasFlag(Element::TabStop)) << panel->GetTypeName();
    }

    Place(layout, RectF{10, 110, 10, 110});
    auto* child = GC::New<Container>(layout);
    Place(child, RectF{20, 40, 20, 40});
    // The layout's own area counts as no hit, so the press reaches what lies behind it.
    EXPECT_EQ(HitAt(50, 50), area);
    EXPECT_EQ(HitAt(35, 35), child);
    // A plain container takes the hit itself.
    Place(container, RectF{200, 300, 200, 300});
    EXPECT_EQ(HitAt(250, 250), container);
}

TEST_F(ContainerTest, PortraitViewContainerLetsEveryPressThroughToWhatLiesBelow)
{
    MakeArea();
    auto* below = GC::New<Container>(area);
    Place(below, RectF{0, 200, 0, 200});
    auto* portrait = GC::New<PortraitViewContainer>(area);
    Place(portrait, RectF{50, 150, 50, 150});
    auto* part = GC::New<Container>(portrait);
    Place(part, RectF{0, 100, 0, 100});
    EXPECT_TRUE(portrait->HasFlag(Element::Unpickable));
    for (const PointI& point : {PointI{60, 60}, PointI{100, 100}, PointI{149, 149}})
        EXPECT_EQ(HitAt(point.x, point.y), below) << point.x << ", " << point.y;
}

TEST_F(ContainerTest, PortraitContainerDebugTextIsItsName)
{
    for (const char* name : {"Equipment", "", "Wei\xc3\x9f"})
    {
        auto* box = GC::New<PortraitContainer>(desktop, name);
        EXPECT_EQ(box->GetName(), name);
        EXPECT_EQ(box->GetDebugText(), FromUtf8(name));
    }
}

} // namespace
} // namespace Corvanth
