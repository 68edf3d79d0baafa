/*
 * Exercises the base element apart from its layout: its initial state, the tree operations, tab
 * order and focus, and coordinate conversion. One plain subclass shows what an element refuses
 * when it has no storage; the test nodes supply children, parent and active child, and can be told
 * to refuse a change. Children are linked through the static tree functions, which check first,
 * then update the child list and the parent together and restore them on failure. Focus builds on
 * this tree: it runs from the top container down and moves among siblings in tab order.
 */
#include "gui/Element.h"

#include "ElementTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/GuiManager.h"
#include "support/ExpectThrowText.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::TestNode;
using Testing::TestRoot;

// Element with nothing replaced: what every class starts from.
class BareElement final : public Element
{
public:
    std::size_t GetSize() const override { return sizeof(BareElement); }
};

// Holds a manager but no root, so nodes are detached from it unless a test builds a root of its
// own.
class ElementTest : public Testing::CollectingTest
{
protected:
    void SetUp() override { manager = GC::New<GuiManager>(RectI{0, 800, 0, 600}, 1.0f); }
    // A node under parent (or detached), linked through the tree operation.
    TestNode* Node(Element* parent, std::string name = {})
    {
        // The name matters only to tests that log which node lost or gained its parent; elsewhere
        // it stays empty.
        TestNode* node = GC::New<TestNode>(std::move(name));
        if (parent)
            Element::AddChild(parent, node);
        return node;
    }

    GuiManager* manager = nullptr;
};

TEST_F(ElementTest, NewElementHasTheInitialStateAndForcesItsFirstPasses)
{
    BareElement* element = GC::New<BareElement>();
    EXPECT_FALSE(element->IsMeasureValid());
    EXPECT_FALSE(element->IsArrangeValid());
    // NaN compares unequal to every value, itself included, so no size passed to the first Measure
    // or Arrange can look like the one already handled.
    EXPECT_TRUE(std::isnan(element->GetLastAvailableSize().width));
    EXPECT_TRUE(std::isnan(element->GetLastAvailableSize().height));
    EXPECT_TRUE(std::isnan(element->GetLastArrangeRectangle().left));
    EXPECT_TRUE(std::isnan(element->GetLastArrangeRectangle().bottom));
    EXPECT_EQ(element->GetMinSize(), (SizeF{0, 0}));
    // Infinity as the maximum means no limit, so taking the smaller of size and maximum leaves the
    // size as it is.
    EXPECT_EQ(element->GetMaxWidth(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(element->GetMaxHeight(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(element->GetMargin(), Thickness{});
    EXPECT_EQ(element->GetHAlign(), HAlign::Left);
    EXPECT_EQ(element->GetVAlign(), VAlign::Top);
    EXPECT_TRUE(element->IsWidthAuto());
    EXPECT_TRUE(element->IsHeightAuto());
    EXPECT_FALSE(element->IsPositionSet());
    EXPECT_EQ(element->GetVisibility(), Visibility::Visible);
    EXPECT_EQ(element->GetTypeName(), "Element");
    EXPECT_EQ(element->GetId(), -1);
    EXPECT_EQ(element->GetParentElement(), nullptr);
    EXPECT_FALSE(element->IsAttached());
    // Depth counts the element itself, so an element without a parent has depth 1.
    EXPECT_EQ(element->GetDepth(), 1);
    EXPECT_EQ(element->GetClickTarget(), element);
    EXPECT_EQ(element->GetCursorName(), "");
    EXPECT_FALSE(element->HasFlag(Element::TabStop));
    // An unknown event name is answered with false, not with an exception.
    EXPECT_FALSE(element->AddEventHandler("Enter", nullptr));
    EXPECT_EQ(element->HitTest(PointI{0, 0}, 0x80000001u, 0), nullptr);
}

TEST_F(ElementTest, PlainElementRefusesWhatNeedsStorage)
{
    BareElement* element = GC::New<BareElement>();
    BareElement* other = GC::New<BareElement>();
    // Each row pairs a call with the exact message expected from it. These calls would need a
    // field the plain element does not have, or a manager that only a parent could provide.
    const struct
    {
        const char* text;
        std::function<void()> action;
    } refusals[] = {
        {"Not supported.", [&] { element->AddTag("x"); }},
        {"Not supported.", [&] { element->InsertChild(other); }},
        {"Not supported.", [&] { element->RemoveChildInternal(0); }},
        {"Not supported.", [&] { element->SetParentInternal(other); }},
        {"Not supported.", [&] { element->SetActiveChild(other); }},
        {"Not supported.", [&] { element->SetTabIndex(1); }},
        {"Can't set ClientRectangle on an Element.",
         [&] {
             element->SetClientRectangle(RectF{0, 1, 0, 1});
         }},
        {"Can't set Location on an Element.",
         [&] {
             element->SetLocation(PointF{1, 1});
         }},
        {"Can't set Location on an Element.",
         [&] {
             element->SetLocation(PointI{1, 1});
         }},
        {"Can't set Style on an Element.", [&] { element->SetFlag(Element::TabStop, true); }},
        {"Can't call GetManager without a parent.", [&] { element->GetManager(); }},
    };
    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE(refusal.text);
        ExpectThrowText<NotSupportedException>(refusal.action, refusal.text);
    }
    // The element has no children, so index 0 is already out of range.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { element->GetChild(0); }, "index: Out of range.");
    ExpectThrowText<NullPointerException>([&] { element->SelectChild(nullptr); },
                                          "##variable: Must not be null.");
    // The child to move is given but the one it should be placed against is null, so it is the
    // second argument that is refused.
    ExpectThrowText<NullPointerException>([&] { element->MoveChild(other, nullptr, true); },
                                          "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { element->PaintIfVisible(nullptr); },
                                          "##variable: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { element->FindChildByType(nullptr); },
                                          "##variable: Must not be null.");
    // What equals the current state is accepted.
    element->SetActiveChild(nullptr);
    // The tab index of a plain element reads as 0, so setting 0 asks for no change, while the 1 in
    // the table above is refused.
    element->SetTabIndex(0);
    element->SetFlag(Element::TabStop, false);
    element->RemoveTag("x");
    // Selecting an element that is not a child reports failure quietly; only null throws.
    EXPECT_FALSE(element->SelectChild(other));
}

TEST_F(ElementTest, AddChildRefusesItselfAncestorsAndItsOwnChildrenAndChangesNothing)
{
    TestNode* grandparent = Node(nullptr, "grandparent");
    TestNode* parent = Node(grandparent, "parent");
    TestNode* child = Node(parent, "child");
    ASSERT_EQ(parent->GetParentElement(), grandparent);
    // The chain is grandparent, parent, child, and the depth counts all three.
    ASSERT_EQ(child->GetDepth(), 3);

    ExpectThrowText<std::invalid_argument>([&] { Element::AddChild(parent, parent); },
                                           "child: An object cannot be a child of itself.");
    // The self test comes first: a root added to itself is not "an ancestor".
    ExpectThrowText<std::invalid_argument>([&] { Element::AddChild(grandparent, grandparent); },
                                           "child: An object cannot be a child of itself.");
    // The whole chain above the container is searched: the grandparent is two levels up and is
    // refused just as the direct parent is below. Either link would close a loop in the tree.
    ExpectThrowText<std::invalid_argument>([&] { Element::AddChild(child, grandparent); },
                                           "child: Ancestors can't be children.");
    ExpectThrowText<std::invalid_argument>([&] { Element::AddChild(child, parent); },
                                           "child: Ancestors can't be children.");
    ExpectThrowText<std::invalid_argument>([&] { Element::AddChild(parent, child); },
                                           "child: Already a child.");
    ExpectThrowText<NullPointerException>([&] { Element::AddChild(parent, nullptr); },
                                          "##variable: Must not be null.");

    // After six refused calls the lists and parents are as they were built, so the checks must all
    // come before the first change to a link.
    EXPECT_EQ(grandparent->children, std::vector<Element*>{parent});
    EXPECT_EQ(parent->children, std::vector<Element*>{child});
    EXPECT_EQ(grandparent->GetParentElement(), nullptr);
    EXPECT_EQ(child->GetParentElement(), parent);
    // The one change is from building the tree; a refused call must not notify the child.
    EXPECT_EQ(child->parentChanges, 1);
    // HasAncestor follows the parents all the way up, whereas IsChildOf accepts only the direct
    // parent.
    EXPECT_TRUE(child->HasAncestor(grandparent));
    EXPECT_FALSE(child->IsChildOf(grandparent));
    EXPECT_TRUE(child->IsChildOf(parent));
    EXPECT_FALSE(grandparent->HasAncestor(child));
}

TEST_F(ElementTest, AddChildMovesAChildToTheEndOfItsNewContainer)
{
    TestNode* first = Node(nullptr);
    TestNode* second = Node(nullptr);
    TestNode* a = Node(first);
    TestNode* b = Node(first);
    TestNode* c = Node(second);
    // Adding an element that already has a parent moves it; the caller does not remove it first.
    // It lands after c, at index 1.
    Element::AddChild(second, a);
    EXPECT_EQ(first->children, std::vector<Element*>{b});
    EXPECT_EQ(second->children, (std::vector<Element*>{c, a}));
    EXPECT_EQ(a->GetParentElement(), second);
    // One change for the first container and one for the move. The move goes straight from the old
    // parent to the new one, with no notification of a parentless state in between.
    EXPECT_EQ(a->parentChanges, 2);
    EXPECT_EQ(Element::IndexOf(a, second), 1u);
    ExpectThrowText<std::invalid_argument>([&] { Element::IndexOf(a, first); }, "child: Not a child.");
}

TEST_F(ElementTest, AddChildPutsTheLinksBackWhenAListRefuses)
{
    // The old container holds three children, with the one to be moved in the middle, so a return
    // to the end can be told from a return to its old place.
    TestNode* previous = Node(nullptr);
    TestNode* target = Node(nullptr);
    TestNode* sibling = Node(previous);
    TestNode* child = Node(previous);
    Node(previous);

    // The new container refuses: the child goes back to its old container, at the end.
    target->failInsert = true;
    EXPECT_THROW(Element::AddChild(target, child), std::runtime_error);
    EXPECT_EQ(child->GetParentElement(), previous);
    // The child had left the old list before the new one refused. It is added back at the end, so
    // it loses its place: from index 1 to index 2.
    ASSERT_EQ(previous->children.size(), 3u);
    EXPECT_EQ(previous->children.back(), child);
    EXPECT_TRUE(target->children.empty());
    // The child was told of neither the attempted move nor its reversal.
    EXPECT_EQ(child->parentChanges, 1);

    // The old container refuses to let go: nothing moves.
    target->failInsert = false;
    // The target accepts again here, so the exception can come only from the removal, which
    // happens before the insertion.
    previous->failRemove = true;
    EXPECT_THROW(Element::AddChild(target, sibling), std::runtime_error);
    EXPECT_EQ(sibling->GetParentElement(), previous);
    // Removal failed before the list changed, so this child keeps its place at the front, unlike
    // the one above that had to be added back.
    EXPECT_EQ(previous->children.front(), sibling);
    EXPECT_TRUE(target->children.empty());

    // A detached child whose new container refuses stays detached.
    TestNode* loose = Node(nullptr);
    target->failInsert = true;
    EXPECT_THROW(Element::AddChild(target, loose), std::runtime_error);
    EXPECT_EQ(loose->GetParentElement(), nullptr);

    // Both refuse: the child is in no list, so it has no parent either.
    previous->failRemove = false;
    // The target still refuses from the step before. Letting the removal succeed but refusing
    // insertion makes the attempt to put the child back fail as well.
    previous->failInsert = true;
    TestNode* last = static_cast<TestNode*>(previous->children.back());
    EXPECT_THROW(Element::AddChild(target, last), std::runtime_error);
    // Parent and list must agree. As neither list holds the child, keeping the old parent would
    // leave it pointing at a container that does not know it.
    EXPECT_EQ(last->GetParentElement(), nullptr);
}

TEST_F(ElementTest, RemoveChildAtPutsTheParentBackWhenTheListRefuses)
{
    TestNode* container = Node(nullptr);
    TestNode* child = Node(container);
    container->failRemove = true;
    EXPECT_THROW(Element::RemoveChildAt(container, 0), std::runtime_error);
    // The parent link is restored to match the list, which still holds the child.
    EXPECT_EQ(child->GetParentElement(), container);
    EXPECT_EQ(container->children.size(), 1u);
    EXPECT_EQ(child->parentChanges, 1);
    // The container still refuses removals here, yet the index error is the one reported, so the
    // range is checked before the list is touched. Index 1 equals the child count and is already
    // too large.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { Element::RemoveChildAt(container, 1); },
                                                 "index: Out of range.");

    container->failRemove = false;
    Element::RemoveChild(container, child);
    EXPECT_EQ(child->GetParentElement(), nullptr);
    EXPECT_TRUE(container->children.empty());
    // Only the removal that succeeded adds a change; the failed one above left the count at 1.
    EXPECT_EQ(child->parentChanges, 2);
}

TEST_F(ElementTest, RemoveAllChildrenRemovesFromTheBack)
{
    TestNode* container = Node(nullptr);
    std::vector<std::string> left;
    // The log is attached after each node has joined the container, so it records only the
    // leaving.
    for (const char* name : {"A", "B", "C"})
        Node(container, name)->parentLog = &left;
    Element::RemoveAllChildren(container);
    // Taking the last child each time means that no remaining child changes its index during the
    // loop.
    EXPECT_EQ(left, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(container->GetChildCount(), 0u);
}

TEST_F(ElementTest, AddingToAnAttachedContainerAsksForANewHoverChain)
{
    TestRoot* root = GC::New<TestRoot>(manager);
    TestNode* detached = Node(nullptr);
    Node(detached);
    // A child has just been added to a detached node. That tree has no manager, so nothing is
    // asked of this one.
    EXPECT_FALSE(manager->IsHoverDirty());
    TestNode* child = Node(root);
    EXPECT_TRUE(manager->IsHoverDirty());
    // Nothing is focused yet, so the focus chain stays.
    EXPECT_FALSE(manager->IsFocusDirty());
    EXPECT_TRUE(child->IsAttached());
    // The child stores no manager of its own in this test; it gets the one of the root it was
    // added to.
    EXPECT_EQ(child->GetManager(), manager);
    EXPECT_FALSE(child->IsFocused());
    EXPECT_FALSE(child->HasFocusWithin());
    EXPECT_FALSE(child->IsUnderMouse());
}

TEST_F(ElementTest, TabOrderSortsByTabIndexAndKeepsChildOrderForTies)
{
    TestNode* container = Node(nullptr);
    std::vector<TestNode*> children;
    // Children 0 to 3 get the tab indexes 2, 0, 2, 1. Sorted, that is child 1, child 3, then
    // children 0 and 2, whose tie is settled by their order in the container.
    for (std::uint32_t index : {2u, 0u, 2u, 1u})
    {
        TestNode* child = Node(container);
        child->tabIndex = index;
        children.push_back(child);
    }
    Element::TabOrder order = container->GetTabOrder(false);
    EXPECT_EQ(order.children, (std::vector<Element*>{children[1], children[3], children[0], children[2]}));
    // Without an active child the position is 0, the same as if the first entry were active.
    EXPECT_EQ(order.position, 0u);

    // Tab stops only keeps visible tab stops, and the active child always has a place.
    for (TestNode* child : {children[0], children[1], children[2]})
    {
        child->style = Element::TabStop;
        child->client = RectF{0, 10, 0, 10};
    }
    // A client area of no width makes this child invisible, so it drops out although it is a tab
    // stop.
    children[2]->client = RectF{0, 0, 0, 10};
    // Child 3 is not a tab stop, but being active it stays in the list; otherwise a cycle would
    // have no place to start from.
    container->active = children[3];
    order = container->GetTabOrder(true);
    EXPECT_EQ(order.children, (std::vector<Element*>{children[1], children[3], children[0]}));
    // The position is the index of the active child within the filtered list, so child 3 is at 1
    // behind child 1.
    EXPECT_EQ(order.position, 1u);
    // The Hidden style bit takes a child out of the tab order too.
    children[1]->style |= Element::Hidden;
    order = container->GetTabOrder(true);
    EXPECT_EQ(order.children, (std::vector<Element*>{children[3], children[0]}));
    // With child 1 gone the active child moves up to the front, so the position has to be worked
    // out anew for each list.
    EXPECT_EQ(order.position, 0u);
}

TEST_F(ElementTest, FocusFirstAndCycleFocusWalkTheTabOrder)
{
    TestNode* container = Node(nullptr);
    std::vector<TestNode*> children;
    // The same tab indexes as in the test before, so the walk goes through children 1, 3, 0, 2.
    for (std::uint32_t index : {2u, 0u, 2u, 1u})
    {
        TestNode* child = Node(container);
        child->tabIndex = index;
        child->style = Element::TabStop | Element::AcceptsFocus;
        child->client = RectF{0, 10, 0, 10};
        children.push_back(child);
    }
    // Without TabCycle nothing moves.
    EXPECT_FALSE(container->FocusFirstTabStop());
    EXPECT_FALSE(container->CycleFocus(true, true));
    EXPECT_EQ(container->active, nullptr);

    container->style = Element::TabCycle;
    // Child 1 is first in the order but now refuses the focus. It is still a tab stop, so it is
    // tried and passed over, and child 3 gets the focus.
    children[1]->style &= ~Element::AcceptsFocus;
    EXPECT_TRUE(container->FocusFirstTabStop());
    EXPECT_EQ(container->active, children[3]);
    EXPECT_TRUE(container->CycleFocus(true, true));
    EXPECT_EQ(container->active, children[0]);
    EXPECT_TRUE(container->CycleFocus(true, true));
    EXPECT_EQ(container->active, children[2]);
    // Forward from the last wraps round past the child that refuses.
    EXPECT_TRUE(container->CycleFocus(true, true));
    EXPECT_EQ(container->active, children[3]);
    // Backwards from child 3 comes child 1, which refuses; the walk then wraps to the end of the
    // order, child 2.
    EXPECT_TRUE(container->CycleFocus(false, true));
    EXPECT_EQ(container->active, children[2]);

    // Only the active child is a tab stop: nothing to move to, and it is not tried.
    for (TestNode* child : children)
        child->style &= ~Element::TabStop;
    children[2]->style |= Element::TabStop;
    // The container records each child it is asked to select, so an empty list proves that the
    // active child was not selected a second time.
    container->selectAttempts.clear();
    EXPECT_FALSE(container->CycleFocus(true, true));
    EXPECT_EQ(container->active, children[2]);
    EXPECT_TRUE(container->selectAttempts.empty());

    // With no active child the first entry is not tried by a cycle.
    container->active = nullptr;
    for (TestNode* child : children)
        child->style |= Element::TabStop;
    container->selectAttempts.clear();
    EXPECT_TRUE(container->CycleFocus(true, true));
    // With nothing active the walk starts at position 0 and steps on before its first attempt, so
    // child 3 at position 1 is tried first.
    EXPECT_EQ(container->selectAttempts.front(), children[3]);
}

TEST_F(ElementTest, FocusChildFocusesTheChainFromTheTop)
{
    TestNode* top = Node(nullptr);
    TestNode* middle = Node(top);
    TestNode* leaf = Node(middle);
    leaf->style = Element::AcceptsFocus;
    // The middle container does not accept focus in the top one: the focus stops there.
    EXPECT_FALSE(leaf->Focus());
    EXPECT_EQ(middle->active, nullptr);
    middle->style = Element::AcceptsFocus;
    EXPECT_TRUE(leaf->Focus());
    EXPECT_EQ(top->active, middle);
    EXPECT_EQ(middle->active, leaf);
    EXPECT_EQ(Element::GetActiveIndex(middle), 0u);
    // The top node has no parent to select it, so it cannot take the focus this way.
    EXPECT_FALSE(top->Focus());
    // The leaf is two levels below the top node; only a direct child can be focused through its
    // container.
    ExpectThrowText<std::invalid_argument>([&] { Element::FocusChild(top, leaf); }, "child: Not a child.");
    ExpectThrowText<InvalidOperationException>([&] { Element::GetActiveIndex(leaf); }, "No active control.");
}

TEST_F(ElementTest, FindChildByTypeComparesTheWholeName)
{
    TestNode* container = Node(nullptr);
    Node(container);
    // The test node reports the base type name, so it is found as "Element". The comparison is
    // case sensitive, and neither a shorter nor a longer name matches.
    EXPECT_EQ(container->FindChildByType(u"Element"), container->GetChild(0));
    EXPECT_EQ(container->FindChildByType(u"element"), nullptr);
    EXPECT_EQ(container->FindChildByType(u"Elemen"), nullptr);
    EXPECT_EQ(container->FindChildByType(u"Elements"), nullptr);
}

TEST_F(ElementTest, VisibleNeedsAClientAreaButShownDoesNot)
{
    TestNode* element = Node(nullptr);
    // Left and right are both 5, so the client area has height but no width. That is enough to
    // make the element not visible, while it still counts as shown.
    element->client = RectF{5, 5, 0, 10};
    EXPECT_FALSE(element->IsVisible());
    EXPECT_TRUE(element->IsShown());
    element->client = RectF{5, 6, 0, 10};
    EXPECT_TRUE(element->IsVisible());
    element->style = Element::Hidden;
    EXPECT_FALSE(element->IsVisible());
    EXPECT_FALSE(element->IsShown());
    // Clears the style bit so that the next result comes from the visibility value alone; either
    // of the two hides the element.
    element->style = 0;
    element->SetVisibility(Visibility::Hidden);
    EXPECT_FALSE(element->IsShown());
    // Hidden and collapsed are separate states: both stop the element from being shown, but only
    // the collapsed one gives up its space.
    EXPECT_FALSE(element->IsCollapsed());
    element->SetVisibility(Visibility::Collapsed);
    EXPECT_TRUE(element->IsCollapsed());
}

TEST_F(ElementTest, CoordinatesAddUpAlongTheChain)
{
    TestNode* root = Node(nullptr);
    TestNode* middle = Node(root);
    TestNode* leaf = Node(middle);
    // An element's offset is its location less the left and top of its client rectangle: 100 - 10
    // = 90 across and 50 - 20 = 30 down for this one.
    root->location = PointF{100, 50};
    root->client = RectF{10, 300, 20, 200};
    middle->location = PointF{7.5f, 3};
    middle->client = RectF{-4, 40, 2, 30};
    leaf->location = PointF{1, 2};
    leaf->client = RectF{0.25f, 10, 0, 10};

    // Offsets: root (90, 30), middle (11.5, 1), leaf (0.75, 2).
    EXPECT_EQ(leaf->ClientToScreen(PointF{0, 0}), (PointF{102.25f, 33}));
    for (const PointF point : {PointF{0, 0}, PointF{-3.5f, 8}, PointF{250, -17.25f}})
    {
        // The values are multiples of a quarter, which floats hold exactly, so the round trip can
        // be compared for equality.
        EXPECT_EQ(leaf->ScreenToClient(leaf->ClientToScreen(point)), point);
        EXPECT_EQ(middle->ScreenToClient(middle->ClientToScreen(point)), point);
    }
    // Integer results are cut towards zero: 103 - 102.25 = 0.75 gives 0, and 101 - 102.25 = -1.25
    // gives -1, where rounding down would give -2.
    EXPECT_EQ(leaf->ScreenToClient(PointI{103, 33}), (PointI{0, 0}));
    EXPECT_EQ(leaf->ScreenToClient(PointI{101, 33}), (PointI{-1, 0}));
    EXPECT_EQ(leaf->ClientRectToScreen(RectF{0, 5, 0, 6}), (RectF{102.25f, 107.25f, 33, 39}));

    // A negative width is treated as zero: the right edge meets the left one at 0.25 instead of
    // passing it. The left and top edges stay where they are.
    leaf->SetClientSize(-5.0f, 10.0f);
    EXPECT_EQ(leaf->client, (RectF{0.25f, 0.25f, 0, 10}));
    leaf->SetClientSize(3, 4);
    EXPECT_EQ(leaf->client, (RectF{0.25f, 3.25f, 0, 4}));
    middle->client = RectF{-4.5f, 40.75f, 2.9f, 30};
    // The integer getters also cut towards zero, so -4.5 becomes -4, 2.9 becomes 2 and 40.75
    // becomes 40.
    EXPECT_EQ(middle->GetClientLeft(), -4);
    EXPECT_EQ(middle->GetClientTop(), 2);
    EXPECT_EQ(middle->GetClientRight(), 40);
    EXPECT_EQ(middle->GetClientBottom(), 30);
    // The width keeps its fraction: 40.75 + 4.5 = 45.25, not the difference of the two integer
    // edges.
    EXPECT_EQ(middle->GetClientWidth(), 45.25f);
    // The right edge is location plus width as an integer: 7.5 and 45.25 give 52.
    EXPECT_EQ(middle->GetRight(), 7 + 45);
}

} // namespace
} // namespace Corvanth
