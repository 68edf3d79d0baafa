#pragma once
// Shows content larger than itself: a viewport (ScrollableArea) holding the content and an
// optional horizontal and vertical scroll bar along its bottom and right edges. The bars and the
// scroll offset follow each other, and the wheel scrolls vertically. Layouts create it as
// "ScrollableControl", "Scrollable", "HScrollable" or "VScrollable"; its XML children go into
// the viewport. Collectable; main thread.

#include "gui/ContainerControl.h"
#include "platform/math/PointF.h"
#include "platform/math/RectF.h"

#include <cstdint>
#include <string_view>

namespace Corvanth
{

class ElementXmlContext;
class HScrollBar;
class ScrollableArea;
class ScrollBar;
class VScrollBar;

enum class ScrollVisibility : std::int32_t
{
    // A bar shows only while its range is not empty.
    Auto = 0,
    // The bars always show.
    Always = 1,
    // As Auto, and a bar whose content fits takes no room.
    Collapse = 2,
};

class ScrollableControl : public ContainerControl
{
public:
    // Adds itself to parent (null throws NullPointerException) and creates the bars asked for;
    // a failure takes it out of parent again. The viewport comes with CreateParts.
    ScrollableControl(ContainerControl* parent, bool horizontal, bool vertical);

    std::string_view GetTypeName() const override { return "ScrollableControl"; }
    // Creates the viewport through CreateArea and adds it as the last child unless it is a child
    // already; a null area throws NullPointerException. Only the first call creates one.
    void CreateParts() override;
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;
    // With wheel scrolling: the Wheel event first, then, unless handled, the vertical bar moves
    // by its large change against the turn.
    void OnMouseWheel(MouseWheelEventArgs& args) override;

    // A new DefaultScrollArea owned by this control; subclasses make their own viewports.
    virtual ScrollableArea* CreateArea();

    // Stores each coordinate that changed, then moves each bar whose value differs.
    void SetScrollPosition(float x, float y);
    // From the clamped offsets.
    void ScrollBy(float dx, float dy);
    void ScrollByX(float dx);
    void ScrollByY(float dy);
    // Scrolls the least that brings the interval into view; one larger than the viewport is
    // aligned by its start.
    void EnsureVisibleX(float left, float right);
    void EnsureVisibleY(float top, float bottom);

    // The requested offset limited to the range and rounded: x to 0..horizontal range, y to
    // 0..vertical range - 1 (0 for an empty range).
    float GetScrollX() const;
    float GetScrollY() const;
    PointF GetScrollOffset() const { return PointF{GetScrollX(), GetScrollY()}; }
    // The offset as requested, before clamping.
    const PointF& GetRequestedOffset() const { return m_scrollOffset; }
    // (0, horizontal range, 0, vertical range): how far the content exceeds the viewport.
    const RectF& GetScrollRange() const { return m_scrollRange; }
    // True while the control's own arrangement sets the bars.
    bool IsArranging() const { return m_arrangeDepth > 0; }

    ScrollableArea* GetArea() const { return m_area; }
    HScrollBar* GetHBar() const { return m_hBar; }
    VScrollBar* GetVBar() const { return m_vBar; }
    // The vertical bar's setting; false without one.
    bool GetScrollsToEnd() const;
    void SetScrollsToEnd(bool on);
    ScrollVisibility GetScrollVisibility() const { return m_scrollVisibility; }
    // A change invalidates the arrangement.
    void SetScrollVisibility(ScrollVisibility visibility);
    // "Auto", "Always" or "Collapse"; BadImageFormatException "Unrecognized ScrollVisibility."
    // for any other word.
    static ScrollVisibility ParseScrollVisibility(std::string_view text);

    // Registry functions of the four layout names.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(ScrollableControl); }
    void Trace() override;

protected:
    ~ScrollableControl() override = default;

private:
    // The bars' value changes, ignored while the control's own arrangement runs.
    void OnHBarValueChanged(ScrollBar* bar);
    void OnVBarValueChanged(ScrollBar* bar);
    void InvalidateScrollArrange();
    float ViewportWidth() const;
    float ViewportHeight() const;

    ScrollableArea* m_area = nullptr;
    RectF m_scrollRange;
    PointF m_scrollOffset;
    HScrollBar* m_hBar = nullptr;
    VScrollBar* m_vBar = nullptr;
    std::int32_t m_arrangeDepth = 0;
    ScrollVisibility m_scrollVisibility = ScrollVisibility::Auto;
};

} // namespace Corvanth
