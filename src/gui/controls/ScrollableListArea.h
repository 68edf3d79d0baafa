#pragma once
// The item panel of a list box: its children are the list's items, one per item in list order.
// It stacks them in one column, measures, arranges, paints and hit-tests only the items in view
// and those of the last screenful, keeps the owner's vertical scroll bar in item units (whole
// items plus a fraction of the first one), brings a requested item into view at its next measure
// and pages out items that leave both of those sets. Collectable; main thread.

#include "gui/ContainerControl.h"
#include "gui/SizeF.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ListBox;
class ScrollBar;

class ScrollableListArea : public ContainerControl
{
public:
    // A half-open range of item indices.
    struct IndexRange
    {
        std::size_t begin = 0;
        std::size_t end = 0;

        bool Contains(std::size_t index) const { return begin <= index && index < end; }
        bool operator==(const IndexRange&) const = default;
    };

    // Becomes the last child of owner (null throws NullPointerException) and clips its children.
    explicit ScrollableListArea(ListBox* owner);

    std::string_view GetTypeName() const override { return "ScrollableListArea"; }
    // RaiseOnSelect is refused, so that an item taking the focus keeps its place in the list.
    bool HasFlag(std::uint32_t mask) const override;
    // Nothing is hit while the owner is not selectable, except by the manager's wheel pass.
    Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    // Only the visible set, clipped to the children there are; ArgumentOutOfRangeException
    // "index: Out of range." past the count.
    Element* GetZOrderChild(std::size_t index) override;
    std::size_t GetZOrderCount() const override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // The item to bring into view at the next measure; the caller invalidates the layout.
    void ScrollToIndex(std::size_t index);
    bool IsScrollRequestPending() const { return m_scrollRequestPending; }
    // True only while the measure pass runs, so that the owner ignores the bar changes it makes.
    bool IsMeasuring() const { return m_measuring; }
    ListBox* GetOwner() const { return m_owner; }
    const IndexRange& GetVisibleSet() const { return m_visibleSet; }
    const IndexRange& GetTailSet() const { return m_tailSet; }
    std::size_t GetFirstVisibleIndex() const { return m_firstVisibleIndex; }
    std::size_t GetVisibleEnd() const { return m_visibleEnd; }
    // How far the first visible item is scrolled out above the top edge.
    float GetFirstItemOffset() const { return m_firstItemOffset; }
    bool IsVisibleIndex(std::size_t index) const { return m_visibleSet.Contains(index); }

    std::size_t GetSize() const override { return sizeof(ScrollableListArea); }
    void Trace() override;

protected:
    ~ScrollableListArea() override = default;

private:
    struct Fit
    {
        std::size_t count = 0;
        SizeF size;
    };

    // Measures items from start (forward or backward) until their heights reach the available
    // height plus offset; the item that reaches it is counted.
    Fit FitItems(bool forward, std::size_t start, float offset, const SizeF& available);
    // Pages out the visible items above first that neither tail keeps and drops them from the
    // visible set.
    void PageOutItemsAbove(std::size_t first, const IndexRange& tail);
    void SetWorkingSets(const IndexRange& visible, const IndexRange& tail);
    void PageOutItem(std::size_t index);
    float GetItemHeight(std::size_t index) const;
    float GetItemFraction(std::size_t index, float offset) const;
    float GetItemOffset(std::size_t index, float fraction) const;
    // Where a scroll request leaves the first visible item and its offset.
    void ApplyScrollRequest(std::size_t requested, const SizeF& available, std::size_t& first, float& offset);
    SizeF RunMeasure(const SizeF& available, ScrollBar* bar);

    bool m_measuring = false;
    ListBox* m_owner;
    IndexRange m_visibleSet;
    IndexRange m_tailSet;
    std::size_t m_firstVisibleIndex = 0;
    std::size_t m_visibleEnd = 0;
    float m_firstItemOffset = 0.0f;
    std::size_t m_requestedIndex = 0;
    bool m_scrollRequestPending = false;
};

} // namespace Corvanth
