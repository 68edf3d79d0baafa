// The list box's item panel in a real window: the scroll range and steps it derives from the last
// screenful, scrolling by whole items plus an offset, scroll requests, the visible and tail sets
// with their page-outs, the z-order and hit tests that see only the visible items, and the
// measure pass that sets the scroll bar without asking for another layout.

#include "ListBoxTestSupport.h"
#include "core/Exceptions.h"
#include "platform/text/FontSize.h"
#include "support/ExpectThrowText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::CountingItem;
using Testing::ExpectThrowText;
using Range = ScrollableListArea::IndexRange;

class ScrollableListAreaTest : public Testing::ListBoxTest
{
};

TEST_F(ScrollableListAreaTest, TenItemsOfTwentyInFiftyScrollByItemsAndAnOffset)
{
    AddFixedItems(10, 20.0f);
    Layout();
    EXPECT_EQ(Area()->GetTailSet(), (Range{7, 10}));
    EXPECT_FLOAT_EQ(Bar()->GetMinimum(), 0.0f);
    EXPECT_FLOAT_EQ(Bar()->GetMaximum(), 7.5f);
    EXPECT_EQ(Bar()->GetSmallChange(), 1);
    EXPECT_EQ(Area()->GetVisibleSet(), (Range{0, 3}));
    EXPECT_EQ(Area()->GetZOrderCount(), 3u);

    ScrollTo(7.5f);
    EXPECT_EQ(Area()->GetFirstVisibleIndex(), 7u);
    EXPECT_FLOAT_EQ(Area()->GetFirstItemOffset(), 10.0f);
    EXPECT_EQ(Area()->GetVisibleSet(), (Range{7, 10}));
    // Each visible item sits one height below the last, the first scrolled out by the offset.
    for (std::size_t index = 7; index < 10; ++index)
        EXPECT_FLOAT_EQ(list->GetItem(index)->GetLocation().y, -10.0f + 20.0f * float(index - 7)) << index;
    EXPECT_EQ(Area()->GetZOrderChild(0), list->GetItem(7));
    ExpectThrowText<ArgumentOutOfRangeException>([&] { Area()->GetZOrderChild(3); }, "index: Out of range.");

    // A value past the range is pulled down to its end.
    ScrollTo(9.0f);
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 7.5f);
}

TEST_F(ScrollableListAreaTest, TheLargeChangeIsHalfTheTextLinesThatFitWithinTheRange)
{
    const float line = list->GetFont()->GetLogicalLineAdvance();
    ASSERT_GT(line, 0.0f);
    AddFixedItems(40, 20.0f);
    Layout();
    const float maximum = Bar()->GetMaximum();
    const auto expected = static_cast<std::int32_t>(std::min(maximum, 50.0f / line * 0.5f));
    EXPECT_EQ(Bar()->GetLargeChange(), std::max(expected, 1));

    // Within a short range the page is the range, and never below one item.
    list->Clear();
    AddFixedItems(4, 20.0f);
    Layout();
    EXPECT_FLOAT_EQ(Bar()->GetMaximum(), 1.5f);
    EXPECT_EQ(Bar()->GetLargeChange(), 1);
}

TEST_F(ScrollableListAreaTest, AnEmptyListAndAListThatFitsHaveNoRange)
{
    Layout();
    EXPECT_EQ(Area()->GetDesiredSize(), (SizeF{0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(Bar()->GetMaximum(), 0.0f);
    EXPECT_EQ(Bar()->GetSmallChange(), 1);
    EXPECT_EQ(Bar()->GetLargeChange(), 1);
    EXPECT_EQ(Area()->GetZOrderCount(), 0u);

    // Scrolled down, then cut to two items that fit: shown from the top again, the bar told once.
    AddFixedItems(10, 20.0f);
    Layout();
    list->SetSelectedIndex(-1);
    ScrollTo(6.0f);
    for (std::size_t index = 10; index-- > 2;)
        list->RemoveItemAt(index);
    events->valueChanges = 0;
    Layout();
    EXPECT_FLOAT_EQ(Bar()->GetMaximum(), 0.0f);
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 0.0f);
    EXPECT_EQ(Area()->GetFirstVisibleIndex(), 0u);
    EXPECT_EQ(Area()->GetVisibleSet(), (Range{0, 2}));
    EXPECT_EQ(Area()->GetDesiredSize().height, 40.0f);
    EXPECT_EQ(events->valueChanges, 1);
    // The bar change made by the measure pass asked for no further layout.
    EXPECT_TRUE(Area()->IsMeasureValid());
    EXPECT_TRUE(list->IsMeasureValid());
}

TEST_F(ScrollableListAreaTest, AValuePastANewEndIsPulledDownAndTheBarNotifies)
{
    AddFixedItems(10, 20.0f);
    Layout();
    list->SetSelectedIndex(-1);
    ScrollTo(7.5f);
    for (std::size_t index = 10; index-- > 5;)
        list->RemoveItemAt(index);
    events->valueChanges = 0;
    Layout();
    EXPECT_FLOAT_EQ(Bar()->GetMaximum(), 2.5f);
    EXPECT_FLOAT_EQ(Bar()->GetValue(), 2.5f);
    EXPECT_EQ(Area()->GetFirstVisibleIndex(), 2u);
    EXPECT_FLOAT_EQ(Area()->GetFirstItemOffset(), 10.0f);
    EXPECT_EQ(events->valueChanges, 1);
    EXPECT_TRUE(Area()->IsMeasureValid());
}

TEST_F(ScrollableListAreaTest, ScrollRequestsShowTheItemAtTheTopOrAlignItsBottomEdge)
{
    struct Case
    {
        float start;
        std::size_t requested;
        std::size_t first;
        float offset;
    };
    const Case cases[] = {
        {5.0f, 3, 3, 0.0f},   // above the top: at the top
        {5.0f, 5, 5, 0.0f},   // at the top
        {5.5f, 5, 5, 0.0f},   // partly scrolled out: whole again
        {0.0f, 1, 0, 0.0f},   // already fully visible: no move
        {0.0f, 2, 0, 10.0f},  // partly below: bottom edge on the bottom edge
        {0.0f, 9, 7, 10.0f},  // far below
        {2.0f, 4, 2, 10.0f},  // just below
        {3.0f, 10, 3, 0.0f},  // the item count: dropped
        {4.5f, 50, 4, 10.0f}, // far past the end: dropped
    };
    AddFixedItems(10, 20.0f);
    Layout();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        ScrollTo(c.start);
        list->ScrollToItem(c.requested);
        EXPECT_TRUE(Area()->IsScrollRequestPending());
        Layout();
        EXPECT_FALSE(Area()->IsScrollRequestPending());
        EXPECT_EQ(Area()->GetFirstVisibleIndex(), c.first);
        EXPECT_FLOAT_EQ(Area()->GetFirstItemOffset(), c.offset);
        EXPECT_FLOAT_EQ(Bar()->GetValue(), float(c.first) + c.offset / 20.0f);
    }
}

TEST_F(ScrollableListAreaTest, AJumpFarDownALongListMeasuresOnlyAScreenful)
{
    std::vector<CountingItem*> items;
    for (int index = 0; index < 1000; ++index)
        items.push_back(AddCounting(20.0f));
    Layout();
    for (CountingItem* item : items)
        item->measures = 0;
    list->ScrollToItem(900);
    Layout();
    EXPECT_EQ(Area()->GetFirstVisibleIndex(), 898u);
    int measured = 0;
    for (CountingItem* item : items)
        measured += item->measures;
    EXPECT_LE(measured, 3);
    EXPECT_EQ(items[500]->measures, 0);
}

TEST_F(ScrollableListAreaTest, AnItemTallerThanTheAreaScrollsWithinItself)
{
    struct Case
    {
        float value;
        std::size_t visible;
    };
    const Case cases[] = {{0.3f, 1}, {0.5f, 1}, {0.6f, 2}};
    AddFixed(100.0f);
    AddFixed(20.0f);
    Layout();
    EXPECT_FLOAT_EQ(Bar()->GetMaximum(), 0.7f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        ScrollTo(c.value);
        EXPECT_EQ(Area()->GetFirstVisibleIndex(), 0u);
        EXPECT_NEAR(Area()->GetFirstItemOffset(), c.value * 100.0f, 1e-3f);
        EXPECT_EQ(Area()->GetVisibleEnd(), c.visible);
    }
}

TEST_F(ScrollableListAreaTest, ItemsThatLeaveBothSetsArePagedOut)
{
    std::vector<CountingItem*> items;
    for (int index = 0; index < 10; ++index)
        items.push_back(AddCounting(20.0f));
    // Adding pages each item out once.
    for (CountingItem* item : items)
        EXPECT_EQ(item->pageOuts, 1);
    Layout();
    const auto pageOuts = [&]
    {
        std::vector<int> counts;
        for (CountingItem* item : items)
            counts.push_back(item->pageOuts - 1);
        return counts;
    };
    EXPECT_EQ(pageOuts(), (std::vector<int>(10, 0)));
    ScrollTo(3.0f);
    EXPECT_EQ(pageOuts(), (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    // Into the tail: what leaves the visible set stays in the tail and keeps its rendering.
    ScrollTo(7.0f);
    EXPECT_EQ(pageOuts(), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    ScrollTo(0.0f);
    EXPECT_EQ(pageOuts(), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
}

TEST_F(ScrollableListAreaTest, RaiseOnSelectIsRefusedAndOtherFlagsAnswerAsUsual)
{
    Area()->SetFlag(Element::RaiseOnSelect, true);
    EXPECT_FALSE(Area()->HasFlag(Element::RaiseOnSelect));
    EXPECT_TRUE(Area()->HasFlag(Element::ClipChildren));
    EXPECT_FALSE(Area()->HasFlag(Element::TabCycle));
    EXPECT_EQ(Area()->GetTypeName(), "ScrollableListArea");
    EXPECT_EQ(list->GetChild(0), Area());
    EXPECT_EQ(list->GetChild(1), Bar());
}

TEST_F(ScrollableListAreaTest, ANonSelectableListIsHitOnlyByTheWheelPass)
{
    AddFixedItems(10, 20.0f);
    list->SetSelectable(false);
    Layout();
    Element* first = list->GetItem(0);
    EXPECT_EQ(Area()->HitTest(PointI{5, 5}, 0, 0), nullptr);
    EXPECT_EQ(Area()->HitTest(PointI{5, 5}, 0, 1), first);
    list->SetSelectable(true);
    EXPECT_EQ(Area()->HitTest(PointI{5, 5}, 0, 0), first);

    // Through the manager: the pointer over an item hovers the list box, and the wheel scrolls it.
    list->SetSelectable(false);
    MouseMotionEventArgs move(kLeft + 5.0f, kTop + 5.0f, 0, 0.0f, 0.0f);
    manager->OnInputMouseMove(move);
    manager->UpdateChains();
    EXPECT_EQ(manager->GetHoveredElement(), list);
    EXPECT_EQ(manager->GetWheelTarget(), first);
    MouseWheelEventArgs wheel(kLeft + 5.0f, kTop + 5.0f, 1);
    manager->OnInputMouseWheel(wheel);
    EXPECT_FLOAT_EQ(Bar()->GetValue(), float(Bar()->GetLargeChange()));
}

} // namespace
} // namespace Corvanth
