/*
 * Checks how a container manages its children: their order, the active child, hit testing,
 * updates, layout validity and painting. The order is the state most tests share: children paint
 * from the first index to the last, and hit tests prefer the last, so the end of the list is the
 * front. Selecting a child can change that order when the container raises on selection, which
 * ties focus, removal and modality to it. A fixture places a container of 100 x 100 on a desktop
 * of 640 x 480, and the tests add children to it and compare orders, hits, logged events or
 * recorded fills.
 */
#include "gui/ContainerControl.h"

#include "ControlTestSupport.h"
#include "PainterTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::EventLog;
using Testing::ExpectThrowText;
using Testing::FilledContainer;
using Testing::RecordingOperation;
using Testing::RectOf;

class ContainerControlTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 640, 0, 480}, 1.0f);
        desktop = GC::New<Desktop>(manager);
        // Rectangles are given as left, right, top, bottom. The sizes are set directly because
        // most tests run no layout pass, yet hit testing needs them.
        desktop->SetClientRectangle(RectF{0.0f, 640.0f, 0.0f, 480.0f});
        container = GC::New<ContainerControl>(desktop);
        container->SetClientRectangle(RectF{0.0f, 100.0f, 0.0f, 100.0f});
    }

    // A child at (x, y) of the given size.
    static ContainerControl* AddChild(ContainerControl* parent, float x, float y, float width, float height,
                                      std::uint32_t flags = 0)
    {
        // The constructor already adds the child to its parent, so it may become the active child
        // before its place, size and flags below are set.
        auto* child = GC::New<ContainerControl>(parent);
        child->SetLocation(PointF{x, y});
        child->SetClientRectangle(RectF{0.0f, width, 0.0f, height});
        child->SetFlag(flags, true);
        return child;
    }

    // The children by the letters their ids were given.
    std::string Order(const ContainerControl* parent) const
    {
        // The string runs from back to front. Children without an entry in the names are left out,
        // so a test that wants to see one must give it a letter first.
        std::string order;
        for (std::size_t i = 0; i < parent->GetChildCount(); ++i)
            for (const auto& [letter, element] : names)
                if (element == parent->GetChild(i))
                    order += letter;
        return order;
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    ContainerControl* container = nullptr;
    // Filled by each test that compares orders; those that reuse it clear it first, as old entries
    // would keep their letters.
    std::vector<std::pair<char, const Element*>> names;
};

TEST_F(ContainerControlTest, TheFirstChildThatAcceptsFocusBecomesActive)
{
    EXPECT_TRUE(container->HasFlag(Element::AcceptsFocus | Element::TabCycle));
    auto* plain = GC::New<Control>();
    // A plain Control does not accept focus, so adding it leaves the container without an active
    // child.
    Element::AddChild(container, plain);
    EXPECT_EQ(container->GetActiveChild(), nullptr);
    ContainerControl* accepting = AddChild(container, 0, 0, 10, 10);
    EXPECT_EQ(container->GetActiveChild(), accepting);
    ContainerControl* later = AddChild(container, 0, 0, 10, 10);
    // Only the first suitable child is activated by being added; later ones have to be selected.
    EXPECT_EQ(container->GetActiveChild(), accepting);
    EXPECT_TRUE(container->SelectChild(later));
    // Refusing is not an error: the call returns false and the earlier selection stays.
    EXPECT_FALSE(container->SelectChild(plain));
    EXPECT_EQ(container->GetActiveChild(), later);
    // Null clears the active child here, whereas SelectChild below throws on null.
    container->SetActiveChild(nullptr);
    EXPECT_EQ(container->GetActiveChild(), nullptr);

    // A child of the desktop is a sibling of the container, so both ways of activating it must
    // fail.
    ContainerControl* stranger = AddChild(desktop, 0, 0, 10, 10);
    ExpectThrowText<std::invalid_argument>([&] { container->SetActiveChild(stranger); },
                                           "child: Not a child.");
    ExpectThrowText<std::invalid_argument>([&] { container->SelectChild(stranger); }, "child: Not a child.");
    EXPECT_THROW(container->SelectChild(nullptr), NullPointerException);
    // The container holds three children by now, so 3 is the first index past the end.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { container->GetChild(3); }, "index: Out of range.");
}

// With the last argument false a child is moved only towards the back; with true it is moved
// either way.
TEST_F(ContainerControlTest, MoveChildPutsTheChildAtTheIndexOfTheOther)
{
    struct Case
    {
        char child;
        char behind;
        bool always;
        const char* order;
    };
    // All start from ABC. C takes A's index 0, giving CAB. A already lies behind C, so nothing
    // happens unless the move is forced; then A takes index 2 and the others close up to BCA. A
    // child moved behind itself stays where it is.
    const Case cases[] = {
        {'C', 'A', false, "CAB"}, {'A', 'C', false, "ABC"}, {'A', 'C', true, "BCA"},
        {'B', 'B', true, "ABC"},  {'C', 'B', false, "ACB"}, {'A', 'B', true, "BAC"},
    };
    for (const Case& c : cases)
    {
        // A new parent for each case, so that no case starts from the order another one left.
        auto* parent = GC::New<ContainerControl>(desktop);
        names.clear();
        for (char letter : {'A', 'B', 'C'})
            names.emplace_back(letter, AddChild(parent, 0, 0, 10, 10));
        // Letters index the names by their distance from 'A', which holds only while the names are
        // filled in alphabetical order. The const is cast away because MoveChild needs a mutable
        // element.
        auto find = [&](char letter)
        { return const_cast<Element*>(names[std::size_t(letter - 'A')].second); };
        parent->MoveChild(find(c.child), find(c.behind), c.always);
        EXPECT_EQ(Order(parent), c.order) << c.child << " behind " << c.behind << " " << c.always;
    }
    ContainerControl* stranger = AddChild(desktop, 0, 0, 10, 10);
    ContainerControl* own = AddChild(container, 0, 0, 10, 10);
    // Both arguments must be children of this container, and the message names the one that is
    // not.
    ExpectThrowText<std::invalid_argument>([&] { container->MoveChild(stranger, own, true); },
                                           "child: Not a child.");
    ExpectThrowText<std::invalid_argument>([&] { container->MoveChild(own, stranger, true); },
                                           "behind: Not a child.");
    EXPECT_THROW(container->MoveChild(own, nullptr, true), NullPointerException);
}

TEST_F(ContainerControlTest, OnlyARaisingContainerBringsChildrenToTheFront)
{
    names.clear();
    for (char letter : {'A', 'B', 'C'})
        names.emplace_back(letter, AddChild(container, 0, 0, 10, 10, Element::AcceptsZChange));
    Element* a = const_cast<Element*>(names[0].second);
    // Without RaiseOnSelect the call leaves the order alone, but it still rejects an element that
    // is not a child, as the next check shows.
    container->BringChildToFront(a);
    EXPECT_EQ(Order(container), "ABC");
    ContainerControl* stranger = AddChild(desktop, 0, 0, 10, 10);
    ExpectThrowText<std::invalid_argument>([&] { container->BringChildToFront(stranger); },
                                           "child: Not a child.");

    container->SetFlag(Element::RaiseOnSelect, true);
    // A leaves index 0 for the end, so ABC becomes BCA; selecting B then turns that into CAB.
    container->BringChildToFront(a);
    EXPECT_EQ(Order(container), "BCA");
    // Selecting raises a child that accepts the change.
    Element* b = const_cast<Element*>(names[1].second);
    EXPECT_TRUE(container->SelectChild(b));
    EXPECT_EQ(Order(container), "CAB");
    // The desktop raises the windows it focuses.
    ContainerControl* window = AddChild(desktop, 0, 0, 10, 10, Element::AcceptsZChange);
    // The container does not accept a change of order yet, so it gets the focus while the window
    // stays in front of it.
    ASSERT_TRUE(Element::FocusChild(desktop, container));
    EXPECT_EQ(desktop->GetChild(desktop->GetChildCount() - 1), window);
    container->SetFlag(Element::AcceptsZChange, true);
    // The container may be raised now, but it is already the desktop's active child, and focusing
    // something inside it does not bring it forward.
    ASSERT_TRUE(Element::FocusChild(container, b));
    EXPECT_EQ(desktop->GetActiveChild(), container);
    EXPECT_EQ(desktop->GetChild(desktop->GetChildCount() - 1), window);
    // Moves the focus away first, so that focusing A has to make the container active on the
    // desktop again; that change is what raises it.
    ASSERT_TRUE(Element::FocusChild(desktop, window));
    ASSERT_TRUE(Element::FocusChild(container, a));
    EXPECT_EQ(desktop->GetChild(desktop->GetChildCount() - 1), container);
}

TEST_F(ContainerControlTest, HitTestFindsTheFrontmostChildInsideTheContainer)
{
    // A scrolled container: its own coordinates start at (10, 20).
    container->SetLocation(PointF{50.0f, 50.0f});
    container->SetClientRectangle(RectF{10.0f, 110.0f, 20.0f, 120.0f});
    ContainerControl* back = AddChild(container, 10, 20, 60, 60);
    // Reaches beyond the container's edges, so points outside the container can still lie within
    // this child. Its fractions are dropped, which puts it at (40, 50).
    ContainerControl* front = AddChild(container, 40.7f, 50.2f, 100, 100);
    struct Case
    {
        PointI point;
        const Element* expected;
    };
    // Points count from the container's top left, so (10, 20) is added to get inside coordinates.
    // (95, 5) becomes (105, 25), right of the back child and above the front one, which leaves the
    // container itself. At (59, 59) both children match and the front one wins.
    const Case cases[] = {
        {{0, 0}, back},
        {{29, 29}, back},
        // (30, 30) of the box is (40, 50) inside: the front child, whose location truncates.
        {{30, 30}, front},
        {{59, 59}, front},
        // Inside the front child, but outside the container.
        {{100, 50}, nullptr},
        {{-1, 10}, nullptr},
        {{95, 5}, container},
    };
    for (const Case& c : cases)
        EXPECT_EQ(container->HitTest(c.point, 0x80000001u, 0), c.expected) << c.point.x << ", " << c.point.y;
    // The desktop takes off the container's location: (80, 80) less (50, 50) is (30, 30), the
    // first point above that hits the front child.
    EXPECT_EQ(desktop->HitTest(PointI{80, 80}, 0x80000001u, 0), front);
    EXPECT_EQ(desktop->HitTest(PointI{600, 400}, 0x80000001u, 0), desktop);

    // The container can no longer be the result itself, so a spot without a child gives null,
    // while its children are found as before.
    container->SetFlag(Element::PickChildrenOnly, true);
    EXPECT_EQ(container->HitTest(PointI{95, 5}, 0, 0), nullptr);
    EXPECT_EQ(container->HitTest(PointI{5, 5}, 0, 0), back);
    container->SetFlag(Element::PickChildrenOnly, false);
    // Unlike the flag before, this one takes the children out as well: (5, 5) lies on the back
    // child and still gives null, and the desktop's own test falls through to the desktop.
    container->SetFlag(Element::Unpickable, true);
    EXPECT_EQ(container->HitTest(PointI{5, 5}, 0, 0), nullptr);
    EXPECT_EQ(desktop->HitTest(PointI{55, 55}, 0, 0), desktop);
    container->SetFlag(Element::Unpickable, false);
    container->SetFlag(Element::Hidden, true);
    EXPECT_EQ(container->HitTest(PointI{5, 5}, 0, 0), nullptr);
}

TEST_F(ContainerControlTest, AModalChildInFrontOrActiveHidesTheOthersFromTheHitTest)
{
    ContainerControl* window = AddChild(container, 0, 0, 100, 100);
    // The window was added first and is the active child, so at this point the dialog filters only
    // by being in front.
    ContainerControl* dialog = AddChild(container, 30, 30, 20, 20, Element::Modal);
    EXPECT_EQ(container->HitTest(PointI{40, 40}, 0, 0), dialog);
    // Outside the dialog the window is filtered out, and the container itself is what is hit.
    EXPECT_EQ(container->HitTest(PointI{5, 5}, 0, 0), container);
    // With the window filtered out and the container barred from being the result, nothing is left
    // to hit.
    container->SetFlag(Element::PickChildrenOnly, true);
    EXPECT_EQ(container->HitTest(PointI{5, 5}, 0, 0), nullptr);
    container->SetFlag(Element::PickChildrenOnly, false);

    // Active but no longer in front, the dialog still filters.
    container->MoveChild(dialog, window, false);
    ASSERT_EQ(container->GetChild(0), dialog);
    // The container does not raise on selection, so the dialog becomes active and stays at index
    // 0. This separates the "active" condition from the "in front" one.
    ASSERT_TRUE(container->SelectChild(dialog));
    EXPECT_EQ(container->HitTest(PointI{5, 5}, 0, 0), container);
    // Now the dialog is neither active nor in front, and the filter ends.
    ASSERT_TRUE(container->SelectChild(window));
    EXPECT_EQ(container->HitTest(PointI{5, 5}, 0, 0), window);
    // The point lies inside the dialog too, but the window covers it.
    EXPECT_EQ(container->HitTest(PointI{40, 40}, 0, 0), window);
}

TEST_F(ContainerControlTest, RemovingTheActiveChildActivatesTheNextThatAcceptsFocus)
{
    ContainerControl* a = AddChild(container, 0, 0, 10, 10);
    auto* plain = GC::New<Control>();
    Element::AddChild(container, plain);
    ContainerControl* c = AddChild(container, 0, 0, 10, 10);
    ASSERT_EQ(container->GetActiveChild(), a);
    // The next child in order is the plain control, which does not accept focus, so it is passed
    // over and c becomes active.
    Element::RemoveChild(container, a);
    EXPECT_EQ(container->GetActiveChild(), c);
    EXPECT_EQ(a->GetParentElement(), nullptr);
    Element::RemoveChild(container, c);
    // Only the plain control is left and it cannot be activated, so the container ends up with no
    // active child rather than the removed one.
    EXPECT_EQ(container->GetActiveChild(), nullptr);
    EXPECT_EQ(container->GetChildCount(), 1u);
    EXPECT_EQ(container->GetChild(0), plain);

    // When selecting the next child moves it to the front, the right entry still goes.
    container->SetFlag(Element::RaiseOnSelect, true);
    names.clear();
    for (char letter : {'A', 'B', 'C'})
        names.emplace_back(letter, AddChild(container, 0, 0, 10, 10, Element::AcceptsZChange));
    // The plain control is still the first child from the steps above; it gets a letter so that
    // its place shows up in the order.
    names.emplace_back('P', plain);
    Element* first = const_cast<Element*>(names[0].second);
    ASSERT_EQ(container->GetActiveChild(), first);
    Element::RemoveChild(container, first);
    // The order was PABC. B follows A as the active child and is raised to the end, and A goes,
    // leaving P, C and B.
    EXPECT_EQ(Order(container), "PCB");
    EXPECT_EQ(container->GetActiveChild(), names[1].second);
}

TEST_F(ContainerControlTest, UpdateReachesTheShownChildrenOnly)
{
    EventLog log;
    log.Listen(container->Updated(), "container");
    ContainerControl* shown = AddChild(container, 0, 0, 10, 10);
    // Having no size does not count as hidden: this child is expected in the log.
    ContainerControl* empty = AddChild(container, 0, 0, 0, 0);
    ContainerControl* hidden = AddChild(container, 0, 0, 10, 10, Element::Hidden);
    ContainerControl* collapsed = AddChild(container, 0, 0, 10, 10);
    // Three ways of not being shown are covered: the Hidden flag, collapsed visibility and hidden
    // visibility. Each of them stops the update.
    collapsed->SetVisibility(Visibility::Collapsed);
    ContainerControl* invisible = AddChild(container, 0, 0, 10, 10);
    invisible->SetVisibility(Visibility::Hidden);
    ContainerControl* grandchild = AddChild(shown, 0, 0, 10, 10);
    for (ContainerControl* child : {shown, empty, hidden, collapsed, invisible, grandchild})
        log.Listen(child->Updated(), "child");
    container->OnUpdate();
    // The children are all logged under the same name, so the element's id is what tells them
    // apart.
    auto line = [](const char* name, const Element* e)
    { return std::string(name) + " " + std::to_string(e->GetId()); };
    // A parent is updated before its children, and a child's whole subtree before its next
    // sibling, so the grandchild comes ahead of the empty child.
    EXPECT_EQ(log.lines, (std::vector<std::string>{line("container", container), line("child", shown),
                                                   line("child", grandchild), line("child", empty)}));
}

TEST_F(ContainerControlTest, AddingAndRemovingChildrenInvalidatesTheLayout)
{
    // A full pass from the desktop makes the whole tree valid first; without it the checks below
    // could not tell an invalidated layout from one never done.
    desktop->Measure(SizeF{640.0f, 480.0f});
    desktop->Arrange(RectF{0.0f, 640.0f, 0.0f, 480.0f});
    ASSERT_TRUE(container->IsMeasureValid() && container->IsArrangeValid());
    auto* child = GC::New<ContainerControl>();
    // Measured while it has no parent, so that its valid state can be seen to be lost on being
    // added.
    child->Measure(SizeF{10.0f, 10.0f});
    ASSERT_TRUE(child->IsMeasureValid());
    Element::AddChild(container, child);
    EXPECT_FALSE(container->IsMeasureValid() || container->IsArrangeValid());
    // The invalidation has to climb to the desktop, as the next layout pass starts there.
    EXPECT_FALSE(desktop->IsMeasureValid() || desktop->IsArrangeValid());
    EXPECT_FALSE(child->IsMeasureValid());

    desktop->Measure(SizeF{640.0f, 480.0f});
    desktop->Arrange(RectF{0.0f, 640.0f, 0.0f, 480.0f});
    ASSERT_TRUE(child->IsMeasureValid() && container->IsArrangeValid());
    Element::RemoveChild(container, child);
    EXPECT_FALSE(container->IsMeasureValid() || container->IsArrangeValid());
    EXPECT_FALSE(desktop->IsMeasureValid());
    // The removed child keeps its measurement; only the old parent and those above it have to be
    // laid out again.
    EXPECT_TRUE(child->IsMeasureValid());
}

// The boxes and clips that reach the render operation, in the order the tree paints.
TEST_F(ContainerControlTest, ChildrenPaintBackToFrontInTheirParentsCoordinates)
{
    // One operation is shared by all the containers, so its list holds their fills in the order
    // they were painted.
    auto* operation = GC::New<RecordingOperation>();
    Painter* painter = manager->GetPainter();
    const Color color = Color::FromArgb(255, 10, 20, 30);
    // A window at (100, 50), scrolled by (5, 5), clipping its children; a child at (10, 10)
    // whose fill runs past the window's edges, and a second one painted after it.
    auto* window =
        GC::New<FilledContainer>(desktop, RectF{100, 180, 50, 110}, RectF{0, 80, 0, 60}, color, operation);
    // Moves the origin of the inner coordinates to (5, 5) and keeps the size of 80 x 60. A point
    // inside the window therefore lands at 95 across and 45 down plus its own coordinates.
    window->SetClientRectangle(RectF{5.0f, 85.0f, 5.0f, 65.0f});
    window->SetFlag(Element::ClipChildren, true);
    GC::New<FilledContainer>(window, RectF{10, 30, 10, 30}, RectF{-50, 500, 2, 4}, color, operation);
    GC::New<FilledContainer>(window, RectF{20, 40, 20, 40}, RectF{0, 5, 0, 5}, color, operation);
    // Takes the fixture's container off the desktop, so that only the window and its children are
    // painted.
    Element::RemoveChild(desktop, container);

    desktop->PaintIfVisible(painter);
    // Whatever the painter stacked up for nested coordinates and clips must be taken off again by
    // the end of the paint.
    EXPECT_EQ(painter->GetDepth(), 0u);
    // One fill for each container, the window before its children. The window's fill from 0 to 80
    // lands on 95 to 175, and its left part is then cut at 100.
    ASSERT_EQ(operation->fills.size(), 3u);
    // The window's own fill, from its scrolled origin, cut to its box.
    EXPECT_EQ(RectOf(operation->fills[0].quad), (RectF{100, 175, 50, 105}));
    // The first child: at 100 - 5 + 10 = 105; cut to the window's box and its own.
    EXPECT_EQ(RectOf(operation->fills[1].quad), (RectF{105, 125, 57, 59}));
    // 95 + 20 = 115 across and 45 + 20 = 65 down; the fill of 5 x 5 lies within every box and is
    // not cut.
    EXPECT_EQ(RectOf(operation->fills[2].quad), (RectF{115, 120, 65, 70}));

    // Unclipped content falls back to the clip of the clipping window, not its own box.
    operation->fills.clear();
    auto* escaping =
        GC::New<FilledContainer>(window, RectF{30, 40, 30, 40}, RectF{-40, 100, 0, 1}, color, operation);
    escaping->SetFlag(Element::Unclipped, true);
    desktop->PaintIfVisible(painter);
    ASSERT_EQ(operation->fills.size(), 4u);
    // The child starts at 95 + 30 = 125, so its fill from -40 to 100 covers 85 to 225. It is cut
    // to the window's 100 to 180, not to the child's own 125 to 135.
    EXPECT_EQ(RectOf(operation->fills[3].quad), (RectF{100, 180, 75, 76}));

    // Without ClipChildren the children paint outside the window's box, still where they are
    // hit: in the window's scrolled coordinates.
    operation->fills.clear();
    window->SetFlag(Element::ClipChildren, false);
    desktop->PaintIfVisible(painter);
    ASSERT_EQ(operation->fills.size(), 4u);
    // Unchanged, because this child is still cut to its own box, which lies within the window's.
    EXPECT_EQ(RectOf(operation->fills[1].quad), (RectF{105, 125, 57, 59}));
    // Nothing but the desktop limits this fill now, so all of 85 to 225 is painted.
    EXPECT_EQ(RectOf(operation->fills[3].quad), (RectF{85, 225, 75, 76}));
    // The top left corner of the first child's painted fill. No pointer to that child was kept, so
    // it is recognised by its parent and its location.
    Element* hit = desktop->HitTest(PointI{105, 57}, 0x80000001u, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetParentElement(), window);
    EXPECT_EQ(hit->GetLocation(), (PointF{10.0f, 10.0f}));
    EXPECT_THROW(window->PaintChildren(nullptr), NullPointerException);
    EXPECT_EQ(painter->GetDepth(), 0u);
}

} // namespace
} // namespace Corvanth
