// The extended click area read from layouts: its target found once the layout is complete, the
// click target it answers, and the styles it takes over from its target.

#include "gui/controls/ExtendedClickArea.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "data/stream/XmlElement.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/HandlerBox.h"
#include "gui/controls/RegisterGuiElements.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// A bare container, so that the layouts below can nest elements and give the area something to
// point at.
class TestPanel final : public ContainerControl
{
public:
    explicit TestPanel(ContainerControl* parent) : ContainerControl(parent) {}
    std::size_t GetSize() const override { return sizeof(TestPanel); }
};

Element* CreatePanel(ElementXmlContext& context)
{
    // The cast gives null when the surrounding container is not a ContainerControl, and the panel
    // is then built without a parent.
    return GC::New<TestPanel>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void ReadPanel(ElementXmlContext& context)
{
    // Names the panel itself as the container for its child tags. Without this step a nested Panel
    // would not become a child of the outer one, and the click tests depend on that nesting.
    context.SetChildContainer(context.GetElement());
}

class ExtendedClickAreaTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        // The rows alone: the registry without the SDL and sound start-up.
        for (const GuiElementRow& row : GetGuiElementRows())
            Element::Register(row.name, row.create, row.readAttributes);
        // Panel is not taken from the row table, so it is registered by hand and has to be
        // unregistered by hand in TearDown.
        Element::Register("Panel", &CreatePanel, &ReadPanel);
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
    }
    void TearDown() override
    {
        // The registry is static and outlives the fixture, so the names go out again before the
        // next test's SetUp registers them.
        for (const GuiElementRow& row : GetGuiElementRows())
            Element::Unregister(row.name);
        Element::Unregister("Panel");
        Testing::CollectingTest::TearDown();
    }

    // Builds the elements of the text under the desktop and returns them by their Key attribute.
    // Exceptions from parsing or building pass through to the caller, which ATargetIsRequired
    // relies on.
    ElementKeyMap Load(const std::string& text)
    {
        XmlElement document;
        XmlDocument::Parse(text, document);
        return Element::FromXml(desktop, document);
    }

    static ExtendedClickArea* Area(const ElementKeyMap& keys)
    {
        // A layout without the key "Area" throws from at(), while an element of another type gives
        // null.
        return dynamic_cast<ExtendedClickArea*>(keys.at("Area"));
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
};

TEST_F(ExtendedClickAreaTest, ATargetLaterInTheFileIsFoundAndTakesTheClicks)
{
    // The area stands before its target in the text, so the key cannot be resolved while the area
    // itself is being read.
    const ElementKeyMap keys = Load("<Gui><ExtendedClickArea Key=\"Area\" Target=\"Later\"/>"
                                    "<Panel><Panel Key=\"Later\"/></Panel></Gui>");
    ExtendedClickArea* area = Area(keys);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetTypeName(), "ExtendedClickArea");
    EXPECT_EQ(area->GetTargetKey(), "Later");
    EXPECT_EQ(area->GetTarget(), keys.at("Later"));
    EXPECT_EQ(area->GetClickTarget(), keys.at("Later"));

    // It hides and stops taking the mouse with its target; other styles stay its own.
    Element* target = keys.at("Later");
    // Checked before the target changes, so that the later true can come only from the target.
    EXPECT_FALSE(area->HasFlag(Element::Hidden));
    // Modal is the counter-check: an area that passed on all the flags of its target would fail
    // the last expectation.
    target->SetFlag(Element::Hidden | Element::Unpickable | Element::Modal, true);
    EXPECT_TRUE(area->HasFlag(Element::Hidden));
    EXPECT_TRUE(area->HasFlag(Element::Unpickable));
    EXPECT_FALSE(area->IsShown());
    EXPECT_FALSE(area->HasFlag(Element::Modal));

    // The area has no size of its own and asks for all that it is offered: 120 by 30 in, 120 by 30
    // out.
    area->Measure({120.0f, 30.0f});
    EXPECT_EQ(area->GetDesiredSize().width, 120.0f);
    EXPECT_EQ(area->GetDesiredSize().height, 30.0f);
}

TEST_F(ExtendedClickAreaTest, AMissingOrEmptyKeyLeavesNoTarget)
{
    // One key that no element carries and one that is present but empty. Neither throws, unlike
    // the absent attribute in ATargetIsRequired.
    for (const char* key : {"Nowhere", ""})
    {
        SCOPED_TRACE(key);
        const ElementKeyMap keys = Load(std::string("<Gui><ExtendedClickArea Key=\"Area\" Target=\"") + key +
                                        "\"/><Panel Key=\"P\"/></Gui>");
        ExtendedClickArea* area = Area(keys);
        EXPECT_EQ(area->GetTarget(), nullptr);
        // With no target the area answers itself, so callers get an element and not null.
        EXPECT_EQ(area->GetClickTarget(), area);
        EXPECT_FALSE(area->HasFlag(Element::Hidden));
        // Takes both elements out, so the second round does not load the same keys beside those of
        // the first.
        Element::RemoveChild(desktop, area);
        Element::RemoveChild(desktop, keys.at("P"));
    }
}

TEST_F(ExtendedClickAreaTest, ClicksDescendThroughSingleChildrenThatPickOnlyTheirChildren)
{
    // From Outer the search goes to its one child Middle and on to Inner, which lacks
    // PickChildrenOnly and ends it, so Innermost is not reached.
    const ElementKeyMap keys =
        Load("<Gui><ExtendedClickArea Key=\"Area\" Target=\"Outer\"/>"
             "<Panel Key=\"Outer\" PickChildrenOnly=\"True\"><Panel Key=\"Middle\" PickChildrenOnly=\"True\">"
             "<Panel Key=\"Inner\"><Panel Key=\"Innermost\"/></Panel></Panel></Panel>"
             "<ExtendedClickArea Key=\"Second\" Target=\"Pair\"/>"
             "<Panel Key=\"Pair\" PickChildrenOnly=\"True\"><Panel/><Panel/></Panel></Gui>");
    // It stops after the first child that does not pick only its children.
    EXPECT_EQ(Area(keys)->GetClickTarget(), keys.at("Inner"));
    // Pair picks only its children but has two of them. There is no single child to go down to, so
    // Pair itself is the answer.
    EXPECT_EQ(keys.at("Second")->GetClickTarget(), keys.at("Pair"));
}

TEST_F(ExtendedClickAreaTest, ATargetIsRequired)
{
    // Counted before the load, because the desktop may have children already. An equal count
    // afterwards shows that the refused area was not left attached.
    const std::size_t before = desktop->GetChildCount();
    ExpectThrowText<BadImageFormatException>([&] { Load("<Gui><ExtendedClickArea/></Gui>"); },
                                             "Target attribute must be specified.");
    EXPECT_EQ(desktop->GetChildCount(), before);
}

TEST_F(ExtendedClickAreaTest, TheResolveHandlerOfACollectedAreaIsNoLongerAlive)
{
    auto* area = GC::New<ExtendedClickArea>(desktop);
    HandlerBox* box = HandlerBox::Create(TargetResolveHandler(area));
    EXPECT_TRUE(box->IsAlive());
    // A second handler built on the same area compares equal, so equality goes by what the handler
    // is bound to and not by the handler object.
    const TargetResolveHandler same(area);
    EXPECT_TRUE(box->GetHandler().Equals(&same));
    // The desktop is one of the roots below, so the area has to leave it first or it would stay
    // reachable.
    Element::RemoveChild(desktop, area);
    // The box is a root and survives, but the area is not. That the box then reports a dead
    // handler shows that it does not keep its area alive.
    Testing::CollectWithRoots(manager, desktop, box);
    EXPECT_FALSE(box->IsAlive());
}

} // namespace
} // namespace Corvanth
