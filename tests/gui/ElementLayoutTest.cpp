/*
 * Checks the two layout steps of an element, Measure and Arrange, and when their results are
 * reused. Measure turns content, margin and limits into a desired size; Arrange then places that
 * size in a slot and needs a manager for the screen scale. The test nodes record the sizes they
 * are given and count their passes, so a test can tell a real pass from a skipped one. Setters
 * clear the measure or arrange mark, usually up to the root, and the next pass over the root
 * repeats the work only where it is needed.
 */
#include "ElementTestSupport.h"
#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{

namespace
{

using Testing::ExpectThrowText;
using Testing::TestNode;
using Testing::TestRoot;

// Each test gets a fresh manager at scale 1 and an empty root, so coordinates come out unrounded
// unless a test makes a manager of its own.
class ElementLayoutTest : public Testing::CollectingTest
{
protected:
    void SetUp() override
    {
        manager = GC::New<GuiManager>(RectI{0, 800, 0, 600}, 1.0f);
        root = GC::New<TestRoot>(manager);
    }
    // With a null parent the node stays detached, which the test of arranging outside a tree
    // relies on.
    TestNode* Node(Element* parent)
    {
        TestNode* node = GC::New<TestNode>();
        if (parent)
            Element::AddChild(parent, node);
        return node;
    }
    // Measure must come first, because Arrange places the size that Measure found. Both use the
    // same fixed area, so a repeated pass differs from the one before only by what was invalidated
    // in between.
    void Pass()
    {
        root->Measure(SizeF{800, 600});
        root->Arrange(RectF{0, 800, 0, 600});
    }
    // The box an arrange gave the node: its location and its client size.
    static RectF Box(const TestNode* node)
    {
        // The result is in left, right, top, bottom order. Only the client's extent enters it, not
        // where the client rectangle starts, so a test that cares about the client origin checks
        // it separately.
        return RectF{node->location.x, node->location.x + node->client.right - node->client.left,
                     node->location.y, node->location.y + node->client.bottom - node->client.top};
    }

    GuiManager* manager = nullptr;
    TestRoot* root = nullptr;
};

TEST_F(ElementLayoutTest, FixedWidthIncludesTheMarginAndWinsOverTheMaximum)
{
    TestNode* element = Node(root);
    element->SetWidth(100);
    element->SetMargin(Thickness{10, 10, 10, 10});
    element->SetMaxWidth(50);
    element->Measure(SizeF{500, 500});
    // The fixed width is the outer width: 100 stays 100 with the margin inside it, and the maximum
    // of 50 does not reduce it.
    EXPECT_EQ(element->GetDesiredSize().width, 100.0f);
    // The content is offered what the margins leave: 100 - 10 - 10 = 80.
    EXPECT_EQ(element->measuredWith.width, 80.0f);
    // The automatic height is limited by nothing but the space: the inner measure gets 480.
    EXPECT_EQ(element->measuredWith.height, 480.0f);
    // The height is automatic and the node has no content, so only the two margins of 10 remain.
    EXPECT_EQ(element->GetDesiredSize().height, 20.0f);
}

TEST_F(ElementLayoutTest, MeasureAppliesLimitsToTheContentPlusMargin)
{
    // The limits apply to the size with margin. Of the margins 1, 2, 3, 4 the second and fourth
    // are horizontal and the others vertical, so content of 30 x 40 becomes 30 + 6 = 36 by 40 + 4
    // = 44 before a limit is applied. In the last row the maximum cuts that to 20 x 25, then the
    // minimum raises the width to 70 and leaves the height at 25.
    const struct
    {
        SizeF content;
        SizeF minSize;
        SizeF maxSize;
        SizeF desired;
    } cases[] = {
        {{30, 40}, {0, 0}, {1e9f, 1e9f}, {36, 44}},
        {{30, 40}, {50, 60}, {1e9f, 1e9f}, {50, 60}},
        {{30, 40}, {0, 0}, {20, 25}, {20, 25}},
        // The minimum is applied after the maximum, so it wins where they cross.
        {{30, 40}, {70, 10}, {20, 25}, {70, 25}},
    };
    for (const auto& c : cases)
    {
        TestNode* element = Node(root);
        element->content = c.content;
        element->SetMargin(Thickness{1, 2, 3, 4});
        element->SetMinSize(c.minSize);
        element->SetMaxSize(c.maxSize);
        element->Measure(SizeF{500, 500});
        EXPECT_EQ(element->GetDesiredSize(), c.desired);
    }
}

TEST_F(ElementLayoutTest, AlignmentPlacesTheDesiredSizeAndStretchTakesTheSlot)
{
    // The slot is 100 x 20 and the content 40 x 10. Centring leaves (100 - 40) / 2 = 30 on the
    // left, or (20 - 10) / 2 = 5 above; the far alignments start at 60 and 10. Stretch replaces
    // the alignment on its own axis only: the last row fills the height although it is aligned to
    // the bottom, yet keeps its 40 at the right.
    const struct
    {
        HAlign hAlign;
        VAlign vAlign;
        bool hStretch;
        bool vStretch;
        RectF box;
    } cases[] = {
        {HAlign::HCenter, VAlign::Top, false, false, {30, 70, 0, 10}},
        {HAlign::HCenter, VAlign::Top, true, false, {0, 100, 0, 10}},
        {HAlign::Left, VAlign::VCenter, false, false, {0, 40, 5, 15}},
        {HAlign::Right, VAlign::Bottom, false, false, {60, 100, 10, 20}},
        {HAlign::Right, VAlign::Bottom, false, true, {60, 100, 0, 20}},
    };
    for (const auto& c : cases)
    {
        TestNode* element = Node(root);
        element->content = SizeF{40, 10};
        element->SetHAlign(c.hAlign);
        element->SetVAlign(c.vAlign);
        element->SetHStretch(c.hStretch);
        element->SetVStretch(c.vStretch);
        element->Measure(SizeF{100, 20});
        element->Arrange(RectF{0, 100, 0, 20});
        EXPECT_EQ(Box(element), c.box);
        // The client rectangle starts at 0 in the element's own coordinates; the offset within the
        // slot goes into the location.
        EXPECT_EQ(element->client.left, 0.0f);
        EXPECT_TRUE(element->IsArrangeValid());
    }
}

TEST_F(ElementLayoutTest, ArrangeSnapsTheCornerToDevicePixelsAndKeepsTheSize)
{
    // The scale comes from the manager of the tree the element is in, so this test needs its own
    // root at two device pixels per unit.
    GuiManager* scaled = GC::New<GuiManager>(RectI{0, 800, 0, 600}, 2.0f);
    TestRoot* scaledRoot = GC::New<TestRoot>(scaled);
    TestNode* element = Node(scaledRoot);
    element->content = SizeF{10.1f, 5};
    element->Measure(SizeF{100, 100});
    element->Arrange(RectF{3.3f, 50, 7.2f, 50});
    // 6.6 and 14.4 device pixels round to 7 and 14.
    EXPECT_EQ(element->location.x, 3.5f);
    EXPECT_EQ(element->location.y, 7.0f);
    EXPECT_EQ(element->client.left, 0.0f);
    // The width is not snapped: 10.1 units are 20.2 device pixels, and rounding them would have
    // given 10.
    EXPECT_FLOAT_EQ(element->client.right, 10.1f);
    EXPECT_EQ(element->client.bottom, 5.0f);
}

TEST_F(ElementLayoutTest, UnknownAlignmentFailsAndLeavesTheArrangementInvalid)
{
    // Each axis is checked with its own element, one with a value past the known alignments and
    // one below them.
    for (const bool horizontal : {true, false})
    {
        TestNode* element = Node(root);
        if (horizontal)
            element->SetHAlign(static_cast<HAlign>(3));
        else
            element->SetVAlign(static_cast<VAlign>(-1));
        // Measuring succeeds, because alignment matters only when the element is placed.
        element->Measure(SizeF{100, 20});
        ExpectThrowText<NotSupportedException>(
            [&] {
                element->Arrange(RectF{0, 100, 0, 20});
            },
            "Unsupported alignment.");
        EXPECT_FALSE(element->IsArrangeValid());
        // The rectangle is stored although the arrange failed. A matching rectangle alone must
        // therefore not count as arranged; the mark that stayed invalid is what makes the next
        // call run again.
        EXPECT_EQ(element->GetLastArrangeRectangle(), (RectF{0, 100, 0, 20}));
        // It fails again rather than counting as arranged.
        EXPECT_THROW(element->Arrange(RectF{0, 100, 0, 20}), NotSupportedException);
    }
}

TEST_F(ElementLayoutTest, ArrangeOutsideATreeFailsAndRunsOnceTheElementHasAManager)
{
    TestNode* element = Node(nullptr);
    element->content = SizeF{10, 10};
    // Measuring needs no manager, so it works on a detached element; only the arrange below asks
    // for one.
    element->Measure(SizeF{100, 100});
    ExpectThrowText<NotSupportedException>(
        [&] {
            element->Arrange(RectF{0, 100, 0, 100});
        },
        "Can't call GetManager without a parent.");
    EXPECT_FALSE(element->IsArrangeValid());
    Element::AddChild(root, element);
    // Starts the count afresh, so the single arrange expected below can only be the call made
    // after the element joined the tree.
    element->arrangeCount = 0;
    // Uses the very rectangle of the failed attempt, which must not be taken for one already done.
    element->Arrange(RectF{0, 100, 0, 100});
    EXPECT_EQ(element->arrangeCount, 1);
    EXPECT_EQ(element->client, (RectF{0, 10, 0, 10}));
}

TEST_F(ElementLayoutTest, CollapsedElementTakesNoSpaceAndGetsAnEmptyBox)
{
    TestNode* element = Node(root);
    element->content = SizeF{30, 30};
    element->SetMargin(Thickness{1, 1, 1, 1});
    element->SetVisibility(Visibility::Collapsed);
    // Leftover values that the collapsed arrange has to overwrite; without them the zero checks
    // below could pass with nothing written.
    element->location = PointF{5, 5};
    element->client = RectF{1, 2, 3, 4};
    element->Measure(SizeF{100, 100});
    // The margin is dropped too; a visible element would want 30 + 1 + 1 = 32 each way.
    EXPECT_EQ(element->GetDesiredSize(), (SizeF{0, 0}));
    element->Arrange(RectF{10, 50, 20, 60});
    // The slot keeps its left and top corner, 10 and 20, but shrinks to no width and no height.
    // The location is nevertheless reset to zero and does not take that corner.
    EXPECT_EQ(element->GetLastArrangeRectangle(), (RectF{10, 10, 20, 20}));
    EXPECT_EQ(element->location, (PointF{0, 0}));
    EXPECT_EQ(element->client, (RectF{0, 0, 0, 0}));
    // A collapsed child takes no part in its canvas parent's measure or arrange.
    TestNode* parent = Node(root);
    // Adding it here also takes it out of the root, since an element has one parent at a time.
    Element::AddChild(parent, element);
    element->measureCount = element->arrangeCount = 0;
    parent->Measure(SizeF{100, 100});
    parent->Arrange(RectF{0, 100, 0, 100});
    EXPECT_EQ(parent->GetDesiredSize(), (SizeF{0, 0}));
    EXPECT_EQ(element->measureCount, 0);
    EXPECT_EQ(element->arrangeCount, 0);
}

TEST_F(ElementLayoutTest, CanvasOffersEachChildItsPositionInsideThePadding)
{
    root->SetStretch(true);
    TestNode* canvas = Node(root);
    canvas->SetPadding(Thickness{2, 2, 2, 2});
    canvas->SetStretch(true);
    TestNode* child = Node(canvas);
    child->SetPosition(PointF{20, 5});
    child->content = SizeF{10, 10};
    // A zero width is enough to leave this child out, so its height of 500 must not show in the
    // canvas's desired size.
    TestNode* flat = Node(canvas);
    flat->content = SizeF{0, 500};
    root->Measure(SizeF{100, 50});
    // The child is offered the inner space less its position; the flat child counts for nothing.
    EXPECT_EQ(child->GetLastAvailableSize(), (SizeF{96 - 20, 46 - 5}));
    // The extent reaches from the inner corner to the child's far edge, plus 2 of padding on each
    // side: 34 x 19.
    EXPECT_EQ(canvas->GetDesiredSize(), (SizeF{20 + 10 + 4, 5 + 10 + 4}));
    root->Arrange(RectF{0, 100, 0, 50});
    // Stretching gives the canvas the full 100 x 50 although it wanted only 34 x 19.
    EXPECT_EQ(canvas->arrangedWith, (SizeF{100, 50}));
    // The slot starts at padding plus position, 2 + 20 = 22 and 2 + 5 = 7, and ends at the inner
    // edges, 98 and 48. The child then takes only its 10 x 10 at the slot's corner.
    EXPECT_EQ(child->GetLastArrangeRectangle(), (RectF{22, 22 + 76, 7, 7 + 41}));
    EXPECT_EQ(Box(child), (RectF{22, 32, 7, 17}));
}

TEST_F(ElementLayoutTest, AnUnchangedTreeIsNotLaidOutAgain)
{
    // The root takes the whole screen, so a branch's slot does not follow the tree's extent.
    root->SetStretch(true);
    // Filled in the order branch, then its three leaves, with the root last. The branches are
    // therefore at 0, 4 and 8, and index 5 is the first leaf of the second branch.
    std::vector<TestNode*> nodes;
    for (int i = 0; i < 3; ++i)
    {
        TestNode* branch = Node(root);
        nodes.push_back(branch);
        for (int j = 0; j < 3; ++j)
        {
            TestNode* leaf = Node(branch);
            leaf->content = SizeF{10.0f + static_cast<float>(j), 10};
            leaf->SetPosition(PointF{0, 12.0f * static_cast<float>(j)});
            nodes.push_back(leaf);
        }
    }
    nodes.push_back(root);
    Pass();
    for (TestNode* node : nodes)
    {
        // The first pass visits each node exactly once. The counters are then cleared so that the
        // next pass can be checked for zero.
        EXPECT_EQ(node->measureCount, 1);
        EXPECT_EQ(node->arrangeCount, 1);
        node->measureCount = node->arrangeCount = 0;
    }
    Pass();
    for (TestNode* node : nodes)
    {
        EXPECT_EQ(node->measureCount, 0);
        EXPECT_EQ(node->arrangeCount, 0);
    }

    // One leaf changes: only its chain is measured again; the other branches are not touched.
    TestNode* changed = nodes[5];
    // Guards the index arithmetic: the checks below are meaningless unless this leaf belongs to
    // the branch at index 4.
    ASSERT_EQ(changed->GetParentElement(), nodes[4]);
    // The branch's widest leaf was 12, so a width of 30 enlarges the branch itself and not just
    // this leaf.
    changed->SetWidth(30);
    EXPECT_FALSE(root->IsMeasureValid());
    Pass();
    for (TestNode* node : nodes)
    {
        // Measuring is repeated along the path from the leaf to the root only. Siblings keep their
        // measured size, even though they are arranged again below.
        const bool onChain = node == changed || node == nodes[4] || node == root;
        EXPECT_EQ(node->measureCount, onChain ? 1 : 0);
        // The changed branch arranges all its leaves again: its size followed the leaf.
        const bool inChangedBranch = onChain || node->GetParentElement() == nodes[4];
        EXPECT_EQ(node->arrangeCount, inChangedBranch ? 1 : 0);
    }
    EXPECT_EQ(Box(changed).right - Box(changed).left, 30.0f);
}

TEST_F(ElementLayoutTest, SettersInvalidateOnlyWhenTheValueChanges)
{
    TestNode* parent = Node(root);
    TestNode* element = Node(parent);
    element->content = SizeF{5, 5};
    Pass();
    // The setter checks below need a tree in which all marks are valid; the later calls to Pass
    // restore that state between the groups.
    ASSERT_TRUE(element->IsMeasureValid() && element->IsArrangeValid() && root->IsMeasureValid());

    // A stored value again, or an unchanged position, invalidates nothing.
    element->SetWidthAuto();
    element->SetMinSize(SizeF{0, 0});
    element->SetMargin(Thickness{});
    element->SetHAlign(HAlign::Left);
    element->SetStretch(false);
    element->SetVisibility(Visibility::Visible);
    element->SetPosition(PointF{0, 0});
    // Setting the position to zero is remembered as an explicit position, but since the
    // coordinates do not change no mark is cleared.
    EXPECT_TRUE(element->IsPositionSet());
    EXPECT_TRUE(element->IsMeasureValid() && element->IsArrangeValid() && root->IsMeasureValid());

    // SetWidth with the stored Width still ends the automatic width.
    element->SetWidth(0);
    // The stored width was already 0, but leaving the automatic mode is a change of its own and
    // clears the measure marks up to the root. The arrange mark stays.
    EXPECT_FALSE(element->IsWidthAuto());
    EXPECT_FALSE(element->IsMeasureValid());
    EXPECT_FALSE(parent->IsMeasureValid());
    EXPECT_FALSE(root->IsMeasureValid());
    EXPECT_TRUE(element->IsArrangeValid());
    Pass();
    // The width is now fixed at 0, so the same call changes nothing this time.
    element->SetWidth(0);
    EXPECT_TRUE(element->IsMeasureValid());

    // Alignment and stretch need a new arrangement only.
    element->SetHAlign(HAlign::Right);
    // The desired size does not depend on alignment, so the measure survives; the arrange mark is
    // cleared up to the root so that the next pass reaches this element.
    EXPECT_TRUE(element->IsMeasureValid());
    EXPECT_FALSE(element->IsArrangeValid());
    EXPECT_FALSE(root->IsArrangeValid());
    Pass();

    // Moving the element changes the parent's extent and its own slot.
    element->SetPosition(PointF{3, 0});
    // The element's own size is unaffected by where it stands, but the parent's extent includes
    // the position and must be measured again.
    EXPECT_TRUE(element->IsMeasureValid());
    EXPECT_FALSE(parent->IsMeasureValid());
    EXPECT_FALSE(element->IsArrangeValid());
    Pass();
    element->ClearPosition();
    EXPECT_FALSE(element->IsPositionSet());
    // Clearing puts the coordinate back from 3 to 0, which again moves the parent's extent.
    EXPECT_EQ(element->GetX(), 0.0f);
    EXPECT_FALSE(parent->IsMeasureValid());
    Pass();

    // Visibility reaches the parent's marks too.
    element->SetVisibility(Visibility::Hidden);
    EXPECT_FALSE(element->IsMeasureValid());
    EXPECT_FALSE(element->IsArrangeValid());
    EXPECT_FALSE(parent->IsMeasureValid());
    EXPECT_FALSE(parent->IsArrangeValid());
    Pass();

    // Layout invalidation clears both marks up the chain and asks for new chains.
    element->InvalidateLayout();
    EXPECT_FALSE(root->IsMeasureValid());
    EXPECT_FALSE(root->IsArrangeValid());
    EXPECT_TRUE(manager->IsFocusDirty());
    EXPECT_TRUE(manager->IsHoverDirty());
}

} // namespace
} // namespace Corvanth
