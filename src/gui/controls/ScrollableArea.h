#pragma once
// The viewport of a scrollable control: it holds the content, measures it without bound along
// each scrolled axis and shows it shifted by the control's scroll offset, clipped to itself. The
// text box's viewport and the quick-access collection's derive from it. Collectable; main thread.

#include "gui/ContainerControl.h"

namespace Corvanth
{

class ScrollableControl;

class ScrollableArea : public ContainerControl
{
public:
    // Belongs to owner (null throws NullPointerException) but is not added anywhere: the
    // control adds it as its child when it creates its parts.
    explicit ScrollableArea(ScrollableControl* owner);

    std::string_view GetTypeName() const override { return "ScrollableArea"; }
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    // The location of the rectangle, and a client rectangle of its size whose origin is the
    // owner's clamped scroll offset.
    void SetBounds(const RectF& rectangle) override;

    ScrollableControl* GetOwner() const { return m_owner; }

    std::size_t GetSize() const override { return sizeof(ScrollableArea); }
    void Trace() override;

protected:
    ~ScrollableArea() override = default;

private:
    ScrollableControl* m_owner;
};

// The viewport a scrollable control makes for itself. Asked for PickChildrenOnly alone it also
// answers for its owner, so that a control marked so lets clicks on empty content through.
class DefaultScrollArea : public ScrollableArea
{
public:
    explicit DefaultScrollArea(ScrollableControl* owner);

    bool HasFlag(std::uint32_t mask) const override;

    std::size_t GetSize() const override { return sizeof(DefaultScrollArea); }

protected:
    ~DefaultScrollArea() override = default;
};

} // namespace Corvanth
