/*
 * Scrolls a list in items and fractions of an item, and measures only the items it needs.
 * RunMeasure fits a screenful back from the last item to find the range, turns the bar's value
 * into a first item and an offset, applies a pending ScrollToIndex, writes the result back to the
 * bar and measures the visible items. ArrangeOverride places the items that measure chose, so it
 * depends on the indices left behind. Items outside both the visible range and the last screenful
 * are paged out when they leave them.
 */
#include "gui/controls/ScrollableListArea.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/ScrollBar.h"
#include "platform/text/FontSize.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Corvanth
{

ScrollableListArea::ScrollableListArea(ListBox* owner) : m_owner(owner)
{
    if (owner == nullptr)
        ThrowNullPointerException("owner");
    AddChild(owner, this);
    SetFlag(ClipChildren, true);
}

bool ScrollableListArea::HasFlag(std::uint32_t mask) const
{
    // A mask that merely includes RaiseOnSelect is answered with false too, whatever its other
    // bits.
    if ((mask & RaiseOnSelect) != 0)
        return false;
    return ContainerControl::HasFlag(mask);
}

Element* ScrollableListArea::HitTest(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    // In a list that is not selectable, mode 0 finds neither this area nor its items; other modes
    // still search.
    if (m_owner->GetSelectable() || mode != 0)
        return ContainerControl::HitTest(point, state, mode);
    return nullptr;
}

std::size_t ScrollableListArea::GetZOrderCount() const
{
    // The range dates from the last measure and children may have been removed since, so both ends
    // are limited. A range of 10..20 gives 5 with 15 children left and 0 with 8.
    const std::size_t end = std::min(m_visibleSet.end, GetChildCount());
    return end - std::min(m_visibleSet.begin, end);
}

Element* ScrollableListArea::GetZOrderChild(std::size_t index)
{
    if (index >= GetZOrderCount())
        throw ArgumentOutOfRangeException("index: Out of range.");
    return GetChild(m_visibleSet.begin + index);
}

void ScrollableListArea::ScrollToIndex(std::size_t index)
{
    // Only recorded here, for the next measure to apply. A second request before then replaces the
    // first.
    m_requestedIndex = index;
    m_scrollRequestPending = true;
}

float ScrollableListArea::GetItemHeight(std::size_t index) const
{
    if (index >= GetChildCount())
        return 0.0f;
    // This is the result of the item's last measure, so callers that need a current height measure
    // the item first.
    return GetChild(index)->GetDesiredSize().height;
}

float ScrollableListArea::GetItemFraction(std::size_t index, float offset) const
{
    // The inverse of GetItemOffset: in an item 40 high an offset of 10 is the fraction 0.25, which
    // turns back into 10. An item without height gives 0 instead of a division by zero.
    const float height = GetItemHeight(index);
    const float fraction = height > 0.0f ? offset / height : 0.0f;
    return std::clamp(fraction, 0.0f, 1.0f);
}

float ScrollableListArea::GetItemOffset(std::size_t index, float fraction) const
{
    return std::clamp(fraction, 0.0f, 1.0f) * GetItemHeight(index);
}

void ScrollableListArea::PageOutItem(std::size_t index)
{
    // Stored ranges can reach past the children that are left, so such an index is ignored.
    if (index < GetChildCount())
        GetChild(index)->PageOut();
}

ScrollableListArea::Fit ScrollableListArea::FitItems(bool forward, std::size_t start, float offset,
                                                     const SizeF& available)
{
    const std::size_t count = GetChildCount();
    if (count == 0 || start >= count)
        return Fit{};
    // The offset is the part of the start item hidden above the view, so the items must cover that
    // much more. The item that reaches the limit is included: with items 30 high and 100
    // available, offset 0 takes 4 items (120) and offset 25 takes 5 (150). An infinite height
    // takes all the items in that direction.
    const float limit = available.height + offset;
    Fit fit;
    std::size_t index = start;
    for (;;)
    {
        Element* item = GetChild(index);
        item->Measure(available);
        const SizeF& size = item->GetDesiredSize();
        fit.size.width = std::max(fit.size.width, size.width);
        fit.size.height += size.height;
        if (forward)
        {
            ++index;
            if (index == count || fit.size.height >= limit)
            {
                fit.count = index - start;
                break;
            }
        }
        else
        {
            if (fit.size.height >= limit || index == 0)
            {
                // Here the index still names the last item taken, hence the 1: from 9 back to 6 is
                // 4 items. The forward branch has already stepped past its last item.
                fit.count = start - index + 1;
                break;
            }
            --index;
        }
    }
    return fit;
}

void ScrollableListArea::ApplyScrollRequest(std::size_t requested, const SizeF& available, std::size_t& first,
                                            float& offset)
{
    const std::size_t count = GetChildCount();
    if (requested <= first)
    {
        // An item at or above the first visible one goes to the top edge, which also uncovers a
        // first item that was partly hidden.
        first = requested;
        offset = 0.0f;
        return;
    }
    // The screenful that ends with the requested item: when it begins below the first visible
    // item, the item lies below the view and that screenful is the answer. Measuring backward
    // from the item keeps a jump far down the list to one screenful of items.
    const Fit ending = FitItems(false, requested, 0.0f, available);
    const std::size_t endingFirst = requested + 1 - ending.count;
    if (endingFirst > first)
    {
        first = endingFirst;
        // Items totalling 120 in a view of 100 hide 20 of the first one, which puts the requested
        // item's bottom on the view's bottom edge.
        offset = std::max(ending.size.height - available.height, 0.0f);
        return;
    }
    // Otherwise the items from the first visible one to the requested one fit in about one
    // screen: align the requested item's bottom edge with the area's when it reaches below.
    float bottom = -offset;
    for (std::size_t index = first; index <= requested; ++index)
    {
        // Items in between may not have been measured in this pass, and the sum needs their
        // current heights.
        GetChild(index)->Measure(available);
        bottom += GetItemHeight(index);
    }
    if (bottom <= available.height)
        return;
    offset += bottom - available.height;
    // Turns an offset of several items back into a first item and a remainder: with items 30 high,
    // an offset of 70 moves first on by 2 and leaves 10.
    while (first < count && GetItemHeight(first) <= offset)
    {
        offset -= GetItemHeight(first);
        ++first;
    }
    if (first == count)
        offset = 0.0f;
}

SizeF ScrollableListArea::MeasureOverride(const SizeF& available)
{
    m_measuring = true;
    try
    {
        const SizeF result = RunMeasure(available, m_owner->GetScrollBar());
        m_measuring = false;
        return result;
    }
    catch (...)
    {
        // Cleared on this path too, so an item that throws while being measured cannot leave the
        // mark set.
        m_measuring = false;
        throw;
    }
}

SizeF ScrollableListArea::RunMeasure(const SizeF& available, ScrollBar* bar)
{
    const std::size_t count = GetChildCount();
    const Fit tail = count > 0 ? FitItems(false, count - 1, 0.0f, available) : Fit{};

    float value = bar != nullptr ? bar->GetValue() : 0.0f;

    // The scroll range in items: the first item of the last screenful, plus the part of it that
    // must scroll out for the last item to show whole.
    float maximum = 0.0f;
    if (tail.count > 0)
    {
        // For 20 items 30 high in a view of 100, the last screenful is 4 items or 120 high, so it
        // starts at 16; 20 of that item's 30 must scroll out, and the maximum is about 16.67.
        const std::size_t tailFirst = count - tail.count;
        float fraction = 0.0f;
        if (tail.size.height > available.height)
        {
            const float height = GetItemHeight(tailFirst);
            fraction = height > 0.0f ? (tail.size.height - available.height) / height : 0.0f;
            fraction = std::max(fraction, 0.0f);
        }
        maximum = static_cast<float>(tailFirst) + fraction;
    }

    if (bar != nullptr)
    {
        bar->SetSmallChange(1);
        // A page is half the text lines that fit, in items, within the range and at least one.
        std::int32_t page = 1;
        if (maximum > 0.0f)
        {
            // A height of 100 with a line advance of 10 gives 5. Without a usable advance the line
            // limit is infinite and the range alone sets the page; a range of 0.67 truncates to 0
            // and leaves the page at 1.
            FontSize* font = m_owner->GetFont();
            const float line = font != nullptr ? font->GetLogicalLineAdvance() : 0.0f;
            const float lines =
                line > 0.0f ? available.height / line * 0.5f : std::numeric_limits<float>::infinity();
            // The range counts items, so it fits the bar's integer change.
            const float steps = std::trunc(std::min(maximum, lines));
            if (steps >= 1.0f)
                page = static_cast<std::int32_t>(steps);
        }
        bar->SetLargeChange(page);
    }

    // The range may have shrunk since the bar was set. A value of 12.25 then means item 12 with a
    // quarter hidden: 7.5 of an item 30 high.
    value = std::min(value, maximum);
    std::size_t first = static_cast<std::size_t>(std::max(std::trunc(value), 0.0f));
    const float fraction = value - std::trunc(value);
    float offset = first < count ? GetItemOffset(first, fraction) : 0.0f;

    if (m_scrollRequestPending)
    {
        // Dropped before it is applied, so an index past the end is forgotten rather than retried
        // on later measures.
        m_scrollRequestPending = false;
        const std::size_t requested = m_requestedIndex;
        if (requested < count)
        {
            ApplyScrollRequest(requested, available, first, offset);
            // The request may have moved the first item, so the value is derived again; otherwise
            // the bar would be set to the old position.
            value = static_cast<float>(first) + GetItemFraction(first, offset);
        }
    }

    m_firstVisibleIndex = first;
    m_firstItemOffset = offset;

    if (bar != nullptr)
    {
        // The range goes first so that the value meets the new maximum, not the old one.
        bar->SetRange(0.0f, maximum);
        bar->SetValue(value);
    }

    const IndexRange tailSet{count - tail.count, count};
    PageOutItemsAbove(first, tailSet);
    const Fit visible = FitItems(true, first, offset, available);
    m_visibleEnd = first + visible.count;
    SetWorkingSets(IndexRange{first, m_visibleEnd}, tailSet);
    return visible.size;
}

void ScrollableListArea::PageOutItemsAbove(std::size_t first, const IndexRange& tail)
{
    // What scrolled out above lets its rendering go before the new items are laid out, so that
    // they can take its memory; items of either tail are left to SetWorkingSets.
    const std::size_t end = std::clamp(first, m_visibleSet.begin, m_visibleSet.end);
    for (std::size_t index = m_visibleSet.begin; index < end; ++index)
        if (!tail.Contains(index) && !m_tailSet.Contains(index))
            PageOutItem(index);
    // Moving the start keeps SetWorkingSets from paging the same items out again: an old range of
    // 10..20 with first at 14 drops 10 to 13 and becomes 14..20. Items passed over for the old
    // tail are still covered by m_tailSet.
    m_visibleSet.begin = end;
}

void ScrollableListArea::SetWorkingSets(const IndexRange& visible, const IndexRange& tail)
{
    const auto pageOutLeaving = [&](const IndexRange& old)
    {
        for (std::size_t index = old.begin; index < old.end; ++index)
            if (!visible.Contains(index) && !tail.Contains(index))
                PageOutItem(index);
    };
    // Both old ranges are walked before either is replaced, as they are the only record of which
    // items were kept until now.
    pageOutLeaving(m_visibleSet);
    pageOutLeaving(m_tailSet);
    m_visibleSet = visible;
    m_tailSet = tail;
}

SizeF ScrollableListArea::ArrangeOverride(const SizeF& finalSize)
{
    const float width = std::max(finalSize.width, 0.0f);
    const std::size_t end = std::min(m_visibleEnd, GetChildCount());
    // The first item starts above the top edge by its hidden part: with an offset of 7.5 and items
    // 30 high, the tops are -7.5, 22.5 and 52.5.
    float y = -m_firstItemOffset;
    for (std::size_t index = m_firstVisibleIndex; index < end; ++index)
    {
        const float height = GetItemHeight(index);
        GetChild(index)->Arrange(RectF{0.0f, width, y, y + std::max(height, 0.0f)});
        y += height;
    }
    return finalSize;
}

void ScrollableListArea::Trace()
{
    ContainerControl::Trace();
    GC::AddRoot(m_owner);
}

} // namespace Corvanth
