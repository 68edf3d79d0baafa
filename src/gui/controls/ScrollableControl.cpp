/*
 * Keeps a requested offset and up to two bars in step and lays them out around a viewport.
 * SetScrollPosition and the bars' notifications both write the requested offset and invalidate the
 * arrangement. The next arrangement recomputes the range from the content's desired size, hands it
 * to the bars and then arranges the viewport, which reads the offset clamped to that range. The
 * bars exist from construction but the viewport only after CreateParts, so the layout methods
 * accept a missing one.
 */
#include "gui/controls/ScrollableControl.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/controls/HScrollBar.h"
#include "gui/controls/ScrollableArea.h"
#include "gui/controls/VScrollBar.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

namespace
{

// The style bit that lets the wheel scroll the control vertically.
constexpr std::uint32_t kWheelScrolls = 0x4000;

// A NaN fails the comparison and becomes 0 as well.
float NonNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

// The control's own arrangement sets the bars; their notifications then must not move the
// offset they are being set from.
class ArrangeDepthGuard
{
public:
    // A count rather than a flag keeps the mark up until the outermost arrangement ends, and the
    // destructor lowers it even when a bar throws.
    explicit ArrangeDepthGuard(std::int32_t& depth) : m_depth(depth) { ++m_depth; }
    ~ArrangeDepthGuard() { --m_depth; }
    // A copy would lower the count without having raised it.
    ArrangeDepthGuard(const ArrangeDepthGuard&) = delete;
    ArrangeDepthGuard& operator=(const ArrangeDepthGuard&) = delete;

private:
    std::int32_t& m_depth;
};

} // namespace

ScrollableControl::ScrollableControl(ContainerControl* parent, bool horizontal, bool vertical)
{
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    AddChild(parent, this);
    try
    {
        SetFlag(ClipChildren, true);
        if (horizontal)
        {
            m_hBar = GC::New<HScrollBar>(this);
            m_hBar->CreateParts();
            m_hBar->ApplyStyle();
            m_hBar->SetHStretch(true);
            // Subscribed last, so value changes while the bar builds and styles itself do not
            // reach the offset.
            m_hBar->ValueChanged().Subscribe<&ScrollableControl::OnHBarValueChanged>(this);
        }
        if (vertical)
        {
            m_vBar = GC::New<VScrollBar>(this);
            m_vBar->CreateParts();
            m_vBar->ApplyStyle();
            m_vBar->SetVStretch(true);
            m_vBar->ValueChanged().Subscribe<&ScrollableControl::OnVBarValueChanged>(this);
            // Set only along with a vertical bar, since the wheel handler moves that bar and no
            // other.
            SetFlag(kWheelScrolls, true);
        }
        SetFlag(TabCycle, false);
    }
    catch (...)
    {
        RemoveChild(parent, this);
        throw;
    }
}

void ScrollableControl::CreateParts()
{
    ContainerControl::CreateParts();
    if (m_area != nullptr)
        return;
    // Checked before it is stored, so after a failure m_area is still null and a later call tries
    // again.
    ScrollableArea* area = CreateArea();
    if (area == nullptr)
        ThrowNullPointerException("area");
    m_area = area;
    m_area->SetStretch(true);
    if (m_area->GetParentElement() != this)
        AddChild(this, m_area);
}

ScrollableArea* ScrollableControl::CreateArea()
{
    return GC::New<DefaultScrollArea>(this);
}

// ---- Offsets ----

float ScrollableControl::GetScrollX() const
{
    // The request itself stays untouched: 50 in a range of 0..30 reads as 30, and as 50 again once
    // the range has grown to 80.
    const float x = std::min(std::max(m_scrollOffset.x, m_scrollRange.left), m_scrollRange.right);
    return std::round(x);
}

float ScrollableControl::GetScrollY() const
{
    // The vertical offset stops one unit short of the range, and at 0 for an empty one.
    const float y = std::max(std::min(m_scrollOffset.y, m_scrollRange.bottom - 1.0f), m_scrollRange.top);
    // In a range of 0..120 a request of 500 gives 119. For an empty range the inner minimum is at
    // most -1, and taking the maximum last lifts it to 0.
    return std::round(y);
}

void ScrollableControl::InvalidateScrollArrange()
{
    // The viewport's outer rectangle can stay the same through a scroll while its client origin
    // changes, so it is invalidated in its own right.
    if (m_area != nullptr)
        m_area->InvalidateArrange();
    InvalidateArrange();
}

void ScrollableControl::SetScrollPosition(float x, float y)
{
    // The values are stored as given, even outside the range; the getters do the clamping when
    // they are read.
    bool changed = false;
    if (x != m_scrollOffset.x)
    {
        m_scrollOffset.x = x;
        changed = true;
    }
    if (y != m_scrollOffset.y)
    {
        m_scrollOffset.y = y;
        changed = true;
    }
    if (changed)
        InvalidateScrollArrange();
    // Tested apart from the stored offset, because a bar can differ from an offset that did not
    // change. A notification that carries some other value would replace the one just stored.
    if (m_hBar != nullptr && m_hBar->GetValue() != x)
        m_hBar->SetValue(x);
    if (m_vBar != nullptr && m_vBar->GetValue() != y)
        m_vBar->SetValue(y);
}

void ScrollableControl::ScrollBy(float dx, float dy)
{
    // With a request of 500 clamped to 119, a step of -10 gives 109 at once; from the raw request
    // it would give 490 and nothing would move. The axis with a step of 0 has its request replaced
    // by the clamped value too.
    SetScrollPosition(GetScrollX() + dx, GetScrollY() + dy);
}

void ScrollableControl::ScrollByX(float dx)
{
    ScrollBy(dx, 0.0f);
}

void ScrollableControl::ScrollByY(float dy)
{
    ScrollBy(0.0f, dy);
}

float ScrollableControl::ViewportWidth() const
{
    // The client size was set when the viewport last got its bounds, so before the first
    // arrangement it says nothing useful about the view.
    return m_area != nullptr ? m_area->GetClientWidth() : 0.0f;
}

float ScrollableControl::ViewportHeight() const
{
    return m_area != nullptr ? m_area->GetClientHeight() : 0.0f;
}

namespace
{

// The offset that brings [start, end) into a view of length at offset.
float VisibleOffset(float offset, float length, float start, float end)
{
    // For a view of 100 at offset 50, the interval 60..90 keeps 50, 20..40 gives 20, 140..170
    // gives 70, and 10..200, being longer than the view, gives its start, 10.
    if (start >= offset && end <= offset + length)
        return offset;
    if (end - start > length || start < offset)
        return start;
    return end - length;
}

} // namespace

void ScrollableControl::EnsureVisibleX(float left, float right)
{
    SetScrollPosition(VisibleOffset(GetScrollX(), ViewportWidth(), left, right), GetScrollY());
}

void ScrollableControl::EnsureVisibleY(float top, float bottom)
{
    SetScrollPosition(GetScrollX(), VisibleOffset(GetScrollY(), ViewportHeight(), top, bottom));
}

bool ScrollableControl::GetScrollsToEnd() const
{
    return m_vBar != nullptr && m_vBar->GetScrollsToEnd();
}

void ScrollableControl::SetScrollsToEnd(bool on)
{
    // Without a vertical bar the setting is not kept anywhere.
    if (m_vBar != nullptr)
        m_vBar->SetScrollsToEnd(on);
}

void ScrollableControl::SetScrollVisibility(ScrollVisibility visibility)
{
    if (visibility == m_scrollVisibility)
        return;
    m_scrollVisibility = visibility;
    InvalidateArrange();
}

ScrollVisibility ScrollableControl::ParseScrollVisibility(std::string_view text)
{
    if (text == "Auto")
        return ScrollVisibility::Auto;
    if (text == "Always")
        return ScrollVisibility::Always;
    if (text == "Collapse")
        return ScrollVisibility::Collapse;
    ThrowCorruptXml("Unrecognized ScrollVisibility.");
}

void ScrollableControl::OnHBarValueChanged(ScrollBar* bar)
{
    if (m_arrangeDepth > 0)
        return;
    const float value = bar->GetValue();
    // SetScrollPosition stores the offset before it moves the bar, so its own notification ends
    // here instead of invalidating again.
    if (value == m_scrollOffset.x)
        return;
    m_scrollOffset.x = value;
    InvalidateScrollArrange();
}

void ScrollableControl::OnVBarValueChanged(ScrollBar* bar)
{
    if (m_arrangeDepth > 0)
        return;
    const float value = bar->GetValue();
    if (value == m_scrollOffset.y)
        return;
    m_scrollOffset.y = value;
    InvalidateScrollArrange();
}

// ---- Layout ----

SizeF ScrollableControl::MeasureOverride(const SizeF& available)
{
    // The bars are measured first because their thickness comes off what the viewport is offered.
    // With a vertical bar 16 wide, 300 x 200 offers it 284 x 200, and a viewport that wants 250 x
    // 180 makes the result 266 x 180.
    float barWidth = 0.0f;
    float barHeight = 0.0f;
    if (m_hBar != nullptr)
    {
        m_hBar->Measure(available);
        barHeight = m_hBar->GetDesiredSize().height;
    }
    if (m_vBar != nullptr)
    {
        m_vBar->Measure(available);
        barWidth = m_vBar->GetDesiredSize().width;
    }
    if (m_area == nullptr)
        return SizeF{barWidth, barHeight};
    m_area->Measure(
        SizeF{NonNegative(available.width - barWidth), NonNegative(available.height - barHeight)});
    const SizeF& content = m_area->GetDesiredSize();
    return SizeF{content.width + barWidth, content.height + barHeight};
}

SizeF ScrollableControl::ArrangeOverride(const SizeF& finalSize)
{
    const SizeF content = m_area != nullptr ? m_area->GetDesiredSize() : SizeF{};
    const float barHeight = m_hBar != nullptr ? m_hBar->GetDesiredSize().height : 0.0f;
    const float barWidth = m_vBar != nullptr ? m_vBar->GetDesiredSize().width : 0.0f;
    float width = finalSize.width - barWidth;
    float height = finalSize.height - barHeight;
    if (m_scrollVisibility == ScrollVisibility::Collapse)
    {
        // The height is decided first so that width freed by the vertical bar counts in the second
        // test. With both bars 16 thick in 300 x 200, content of 290 x 150 fits the height of 184,
        // which widens the view to 300; 290 then fits as well and the height becomes 200.
        if (content.height <= height)
            width = finalSize.width;
        if (content.width <= width)
            height = finalSize.height;
    }
    {
        // The scope closes before the viewport is arranged below, so notifications are ignored
        // only while the bars are being set.
        ArrangeDepthGuard guard(m_arrangeDepth);
        const float horizontalRange = NonNegative(content.width - width);
        const float verticalRange = NonNegative(content.height - height);
        // Has to be stored before the viewport is arranged, because its SetBounds reads the offset
        // clamped to this range. Content 500 high in a view of 380 gives a vertical range of 120.
        m_scrollRange = RectF{0.0f, horizontalRange, 0.0f, verticalRange};
        const bool always = m_scrollVisibility == ScrollVisibility::Always;
        if (m_hBar != nullptr)
        {
            m_hBar->SetRange(0.0f, horizontalRange);
            m_hBar->SetFlag(Hidden, horizontalRange <= 0.0f && !always);
            // A bar that gave up its room is placed just past the control's edge; its range is
            // then empty, so it is hidden.
            m_hBar->ArrangeAt(0.0f, height, NonNegative(width), barHeight);
        }
        if (m_vBar != nullptr)
        {
            m_vBar->SetRange(0.0f, verticalRange);
            m_vBar->SetFlag(Hidden, verticalRange <= 0.0f && !always);
            m_vBar->ArrangeAt(width, 0.0f, barWidth, NonNegative(height));
        }
    }
    if (m_area != nullptr)
        m_area->ArrangeAt(0.0f, 0.0f, NonNegative(width), NonNegative(height));
    return finalSize;
}

void ScrollableControl::OnMouseWheel(MouseWheelEventArgs& args)
{
    ContainerControl::OnMouseWheel(args);
    if (!HasFlag(kWheelScrolls) || m_vBar == nullptr || args.IsHandled())
        return;
    // Each event moves one large change, whatever the size of its delta. Only the bar is set here;
    // its notification carries the new value to the offset.
    const auto step = static_cast<float>(m_vBar->GetLargeChange());
    m_vBar->SetValue(m_vBar->GetValue() + (args.GetDelta() < 1 ? -step : step));
    args.MarkHandled();
}

// ---- Layout files ----

Element* ScrollableControl::Create(ElementXmlContext& context)
{
    const std::string& name = context.GetElementName();
    bool horizontal = false;
    // An explicit attribute wins over the element name. Without attributes "VScrollable" gets only
    // the vertical bar, and "ScrollableControl" gets neither.
    if (!context.ReadBool("Horizontal", horizontal))
        horizontal = name == "Scrollable" || name == "HScrollable";
    bool vertical = false;
    if (!context.ReadBool("Vertical", vertical))
        vertical = name == "Scrollable" || name == "VScrollable";
    // A context container of another type casts to null, which the constructor rejects by
    // throwing.
    return GC::New<ScrollableControl>(dynamic_cast<ContainerControl*>(context.GetContainer()), horizontal,
                                      vertical);
}

void ScrollableControl::ReadXml(ElementXmlContext& context)
{
    auto* control = context.Get<ScrollableControl>();
    bool scrollsToEnd = false;
    if (context.ReadBool("ScrollsToEnd", scrollsToEnd))
        control->SetScrollsToEnd(scrollsToEnd);
    std::string visibility;
    if (context.ReadString("ScrollVisibility", visibility))
        control->SetScrollVisibility(ParseScrollVisibility(visibility));
    // GetArea is null until CreateParts has run, so the parts must exist before this reader is
    // called.
    context.SetChildContainer(control->GetArea());
}

void ScrollableControl::Trace()
{
    ContainerControl::Trace();
    GC::AddRoot(m_area);
    GC::AddRoot(m_hBar);
    GC::AddRoot(m_vBar);
}

} // namespace Corvanth
