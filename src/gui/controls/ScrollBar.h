#pragma once
// The value control behind every scrolled view: a decrease button, a track with a draggable
// thumb, an increase button and an optional scroll-to-end button, holding a value between a
// minimum and a maximum. Held step buttons and a held track repeat through the GUI manager's
// timers. HScrollBar and VScrollBar give the orientation and the skin. Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/ContainerControl.h"
#include "platform/math/PointF.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class Button;
class ElementXmlContext;
class GuiManager;
class Picture;
class ScrollBarArea;
class TimerEventArgs;

class ScrollBar : public ContainerControl
{
public:
    using ScrollBarEvent = Event<ScrollBar, EventArgs>;

    std::string_view GetTypeName() const override { return "ScrollBar"; }
    // Across the axis the bar is always GetThickness thick; along it, it asks for the whole
    // length offered (the parts' lengths when the offer is unbounded).
    SizeF MeasureOverride(const SizeF& available) override;
    SizeF ArrangeOverride(const SizeF& finalSize) override;

    // Raise RangeChanged (ValueChanged) and invalidate the bar's arrangement.
    virtual void OnRangeChanged(EventArgs& args);
    virtual void OnLargeScroll(EventArgs& args);
    virtual void OnSmallScroll(EventArgs& args);
    virtual void OnValueChanged(EventArgs& args);
    // The bar's size across its axis.
    virtual float GetThickness() const = 0;
    virtual bool IsHorizontal() const = 0;

    // The stored value limited to the range (the maximum wins over a greater minimum) and, with
    // stepping, snapped down to the grid of steps counted from the minimum.
    float GetValue() const;
    // Rounded half away from zero.
    std::int32_t GetValueRounded() const;
    // 0..1 through the range; 0 for an empty range.
    float GetRelativeValue() const;
    float GetRawValue() const { return m_rawValue; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    // Each stores the raw value and then notifies the change of GetValue.
    void SetValue(float value);
    void SetValueInt(std::int32_t value);
    // fraction is limited to 0..1.
    void SetRelativeValue(float fraction);
    // RangeChanged when either end changed, then the value change it causes.
    void SetRange(float minimum, float maximum);
    void ScrollToEnd();
    // Moves by the rounded small or large change.
    void Step(bool increase, bool large);
    // Raises SmallScroll when the values differ by at most the small change, else LargeScroll,
    // then ValueChanged; nothing when they are equal.
    void NotifyValueChange(float oldValue, float newValue);

    // ArgumentOutOfRangeException "value: Must be positive." (small), "value: Must be at least
    // two." (large; 1 is accepted), "value: Must be non-negative (zero disables stepping).".
    void SetSmallChange(std::int32_t value);
    void SetLargeChange(std::int32_t value);
    void SetStepping(std::int32_t value);
    // Rounded half away from zero.
    std::int32_t GetSmallChange() const;
    std::int32_t GetLargeChange() const;
    std::int32_t GetStepping() const;

    // The end button shows, takes the focus and is a tab stop only while on.
    void SetScrollsToEnd(bool on);
    bool GetScrollsToEnd() const { return m_scrollsToEnd; }

    // A non-zero amount schedules the next repeat step, after 0.5 s when none was running and
    // 0.1 s when one was; 0 stops the repeat and the paging.
    void SetRepeat(float amount);
    float GetRepeatAmount() const { return m_repeatAmount; }
    bool IsPaging() const { return m_pageRepeat; }
    bool IsThumbDragging() const { return m_thumbDragging; }
    const PointF& GetGrabOffset() const { return m_grabOffset; }

    ScrollBarArea* GetTrack() const { return m_track; }
    Button* GetThumb() const { return m_thumb; }
    Button* GetDecreaseButton() const { return m_decreaseButton; }
    Button* GetIncreaseButton() const { return m_increaseButton; }
    Button* GetEndButton() const { return m_endButton; }
    Picture* GetTrackStart() const { return m_trackStart; }
    Picture* GetTrackMiddle() const { return m_trackMiddle; }
    Picture* GetTrackEnd() const { return m_trackEnd; }

    ScrollBarEvent& RangeChanged() { return m_rangeChanged; }
    ScrollBarEvent& LargeScroll() { return m_largeScroll; }
    ScrollBarEvent& SmallScroll() { return m_smallScroll; }
    ScrollBarEvent& ValueChanged() { return m_valueChanged; }

    // The attributes both bars read: "Minimum" and "Maximum" (both or neither), "Value",
    // "ScrollsToEnd", "SmallChange", "LargeChange".
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(ScrollBar); }
    void Trace() override;

protected:
    // The skin of one orientation: the track pieces, then picture and glow of each button.
    struct Skin
    {
        const char* trackStart;
        const char* trackMiddle;
        const char* trackEnd;
        const char* decrease;
        const char* decreaseGlow;
        const char* increase;
        const char* increaseGlow;
        const char* thumb;
        const char* thumbGlow;
        // Null for no picture.
        const char* end;
        const char* endGlow;
    };

    // Adds the bar to parent (null throws NullPointerException), creates the parts and binds
    // their input; a failure takes the bar out of parent again.
    explicit ScrollBar(ContainerControl* parent);
    ~ScrollBar() override = default;

    // Loads the skin and sets the parts' stretch for the orientation; the subclass calls it once
    // its orientation is known.
    void ApplySkin(const Skin& skin);
    void SetThumbSkin(const char* picture, const char* glow);

private:
    class RepeatTick;

    void CreateBarParts();
    // The track's length along the axis after the last arrangement.
    float TrackLength() const;
    float ThumbLength() const;
    float Along(const PointF& point) const;
    float AlongSize(const SizeF& size) const;
    SizeF MakeSize(float along, float across) const;
    // Places a part at an offset along the axis with a length, the bar's thickness across.
    void PlacePart(Element* part, float offset, float length);
    bool IsCurrentTick(std::uint32_t generation) const { return generation == m_repeatGeneration; }
    void OnRepeatTick(std::uint32_t generation);

    // Input of the parts.
    void OnDecreasePress(MouseButtonEventArgs& args);
    void OnIncreasePress(MouseButtonEventArgs& args);
    void OnTrackPress(MouseButtonEventArgs& args);
    void OnRepeatRelease(MouseButtonEventArgs& args);
    void OnEndClick(EventArgs& args);
    void OnThumbPress(MouseButtonEventArgs& args);
    void OnThumbMove(MouseMotionEventArgs& args);
    void OnThumbRelease(MouseButtonEventArgs& args);
    void StepPress(MouseButtonEventArgs& args, bool increase);

    ScrollBarEvent m_rangeChanged;
    ScrollBarEvent m_largeScroll;
    ScrollBarEvent m_smallScroll;
    ScrollBarEvent m_valueChanged;
    ScrollBarArea* m_track = nullptr;
    Button* m_thumb = nullptr;
    Button* m_decreaseButton = nullptr;
    Button* m_increaseButton = nullptr;
    Button* m_endButton = nullptr;
    Picture* m_trackStart = nullptr;
    Picture* m_trackMiddle = nullptr;
    Picture* m_trackEnd = nullptr;
    float m_minimum = 0.0f;
    float m_maximum = 100.0f;
    float m_rawValue = 0.0f;
    float m_stepping = 0.0f;
    float m_smallChange = 1.0f;
    float m_largeChange = 5.0f;
    float m_repeatAmount = 0.0f;
    bool m_pageRepeat = false;
    bool m_thumbDragging = false;
    PointF m_grabOffset;
    bool m_scrollsToEnd = false;
    // Each scheduled repeat carries the number current when it was scheduled; a stop or a new
    // press moves the number on, so a step left over from an earlier press never runs.
    std::uint32_t m_repeatGeneration = 0;
};

} // namespace Corvanth
