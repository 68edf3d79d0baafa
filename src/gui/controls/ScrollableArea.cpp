/*
 * Gives scrolled content its full length while the viewport keeps the size it was arranged at.
 * Measuring and arranging decide for each axis by whether the owner has a bar there. SetBounds
 * turns the owner's offset into the origin of the client rectangle, so a scroll change shows only
 * once the bounds are set again.
 */
#include "gui/controls/ScrollableArea.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/controls/ScrollableControl.h"

#include <limits>

namespace Corvanth
{

ScrollableArea::ScrollableArea(ScrollableControl* owner) : m_owner(owner)
{
    if (owner == nullptr)
        ThrowNullPointerException("owner");
    SetFlag(ClipChildren, true);
}

SizeF ScrollableArea::MeasureOverride(const SizeF& available)
{
    constexpr float kUnbounded = std::numeric_limits<float>::infinity();
    const SizeF offered{m_owner->GetHBar() != nullptr ? kUnbounded : available.width,
                        m_owner->GetVBar() != nullptr ? kUnbounded : available.height};
    return ContainerControl::MeasureOverride(offered);
}

SizeF ScrollableArea::ArrangeOverride(const SizeF& finalSize)
{
    const SizeF& desired = GetDesiredSize();
    // With only a vertical bar, a desired 80 x 500 in a final 100 x 200 gives the children 100 x
    // 500.
    const SizeF content{m_owner->GetHBar() != nullptr ? desired.width : finalSize.width,
                        m_owner->GetVBar() != nullptr ? desired.height : finalSize.height};
    ArrangeChildren(content, PointF{});
    return finalSize;
}

void ScrollableArea::SetBounds(const RectF& rectangle)
{
    SetLocation(PointF{rectangle.left, rectangle.top});
    // A rectangle whose edges are reversed gives 0, so the client rectangle never has a negative
    // width.
    const float width = rectangle.right > rectangle.left ? rectangle.right - rectangle.left : 0.0f;
    const float height = rectangle.bottom > rectangle.top ? rectangle.bottom - rectangle.top : 0.0f;
    const float x = m_owner->GetScrollX();
    const float y = m_owner->GetScrollY();
    SetClientRectangle(RectF{x, x + width, y, y + height});
}

void ScrollableArea::Trace()
{
    ContainerControl::Trace();
    GC::AddRoot(m_owner);
}

DefaultScrollArea::DefaultScrollArea(ScrollableControl* owner) : ScrollableArea(owner) {}

bool DefaultScrollArea::HasFlag(std::uint32_t mask) const
{
    if (mask == PickChildrenOnly && GetOwner()->HasFlag(PickChildrenOnly))
        return true;
    return ScrollableArea::HasFlag(mask);
}

} // namespace Corvanth
