/*
 * Turns presses, drags and calls into one raw value and lays the parts out from it. The raw value
 * is stored unlimited; range and stepping are applied on each read, so every change takes GetValue
 * before and after and lets NotifyValueChange decide what to raise. A value or range change only
 * invalidates the arrangement, and the next ArrangeOverride moves the thumb. Held presses run as a
 * chain of single timers, each tick scheduling the next until a release, a reached pointer or a
 * detached bar ends it.
 */
#include "gui/controls/ScrollBar.h"

#include "core/Delegate.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/TimerEventArgs.h"
#include "gui/controls/Button.h"
#include "gui/controls/Picture.h"
#include "gui/controls/ScrollBarArea.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace Corvanth
{

namespace
{

// Seconds before the first repeat of a held press, then between later ones.
constexpr float kFirstRepeatDelay = 0.5f;
constexpr float kNextRepeatDelay = 0.1f;
// The track's back pieces reach past the track into the buttons' rounded ends.
constexpr float kTrackStartOverlap = 5.0f;
constexpr float kTrackEndOverlap = 6.0f;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t RoundAway(float value)
{
    return static_cast<std::int32_t>(std::round(value));
}

// Written so that NaN also gives zero, because the comparison is false for it.
float NonNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

} // namespace

// One scheduled repeat step: the bar through its weak reference, and the repeat it belongs to.
class ScrollBar::RepeatTick final : public MemberDelegate<GuiManager, TimerEventArgs>
{
public:
    RepeatTick(ScrollBar* bar, std::uint32_t generation)
        : MemberDelegate<GuiManager, TimerEventArgs>(bar), m_bar(bar), m_generation(generation)
    {
    }
    RepeatTick(const RepeatTick&) = default;

    std::size_t GetSize() const override { return sizeof(RepeatTick); }
    // Builds the copy in storage the caller supplies, so the full derived type with its generation
    // survives the copy.
    DelegateBase* CopyTo(void* destination) const override { return ::new (destination) RepeatTick(*this); }
    void Invoke(GuiManager*, TimerEventArgs&) const override { m_bar->OnRepeatTick(m_generation); }

private:
    ScrollBar* m_bar;
    // Compared with the bar's number when the timer fires; a mismatch means the repeat was stopped
    // or replaced meanwhile.
    std::uint32_t m_generation;
};

ScrollBar::ScrollBar(ContainerControl* parent)
{
    SetFlag(AcceptsFocus | TabCycle, false);
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    AddChild(parent, this);
    try
    {
        // The parent already lists the bar at this point, so an exception from the parts has to
        // undo that before it leaves, or the parent would keep a half-built child.
        CreateBarParts();
    }
    catch (...)
    {
        RemoveChild(parent, this);
        throw;
    }
}

// Creation order is also stacking order here, so moving a line changes what covers what. No skin
// is set yet: that needs IsHorizontal, which is pure virtual and cannot be called while this base
// is being constructed.
void ScrollBar::CreateBarParts()
{
    // Back to front: the skin pieces never take the mouse, the track takes the presses between
    // the buttons, and the thumb lies over the track.
    m_trackStart = GC::New<Picture>(this);
    m_trackMiddle = GC::New<Picture>(this);
    m_trackEnd = GC::New<Picture>(this);
    for (Picture* piece : {m_trackStart, m_trackMiddle, m_trackEnd})
        piece->SetFlag(Unpickable, true);
    m_track = GC::New<ScrollBarArea>(this);
    m_track->SetStretch(true);
    m_decreaseButton = GC::New<Button>(this);
    m_increaseButton = GC::New<Button>(this);
    m_endButton = GC::New<Button>(this);
    // Matches the default of m_scrollsToEnd; SetScrollsToEnd later switches visibility and focus
    // flags together.
    m_endButton->SetVisibility(Visibility::Collapsed);
    m_endButton->SetFlag(AcceptsFocus | TabStop, false);
    m_thumb = GC::New<Button>(this);

    m_decreaseButton->MouseDown().Subscribe<&ScrollBar::OnDecreasePress>(this);
    // Both step buttons and the track share one release handler, because all three run the same
    // repeat.
    m_decreaseButton->MouseUp().Subscribe<&ScrollBar::OnRepeatRelease>(this);
    m_increaseButton->MouseDown().Subscribe<&ScrollBar::OnIncreasePress>(this);
    m_increaseButton->MouseUp().Subscribe<&ScrollBar::OnRepeatRelease>(this);
    m_endButton->ButtonClick().Subscribe<&ScrollBar::OnEndClick>(this);
    m_track->MouseDown().Subscribe<&ScrollBar::OnTrackPress>(this);
    m_track->MouseUp().Subscribe<&ScrollBar::OnRepeatRelease>(this);
    m_thumb->MouseDown().Subscribe<&ScrollBar::OnThumbPress>(this);
    m_thumb->MouseMove().Subscribe<&ScrollBar::OnThumbMove>(this);
    m_thumb->MouseUp().Subscribe<&ScrollBar::OnThumbRelease>(this);
}

void ScrollBar::ApplySkin(const Skin& skin)
{
    const bool horizontal = IsHorizontal();
    m_trackStart->SetImagePath(skin.trackStart);
    m_trackMiddle->SetImagePath(skin.trackMiddle);
    m_trackEnd->SetImagePath(skin.trackEnd);
    // The middle piece tiles along the bar's axis only.
    m_trackMiddle->SetTiling(horizontal, !horizontal);
    m_decreaseButton->SetImagePath(skin.decrease);
    m_decreaseButton->SetStateImagePath("Glow", skin.decreaseGlow, 0, 0);
    m_increaseButton->SetImagePath(skin.increase);
    m_increaseButton->SetStateImagePath("Glow", skin.increaseGlow, 0, 0);
    // Without an end picture the end button is left as it is, and endGlow is not read.
    if (skin.end != nullptr)
    {
        m_endButton->SetImagePath(skin.end);
        m_endButton->SetStateImagePath("Glow", skin.endGlow, 0, 0);
    }
    SetThumbSkin(skin.thumb, skin.thumbGlow);
    // Only the track pieces stretch along the axis; the buttons and the thumb keep their own
    // length.
    for (Element* part : {static_cast<Element*>(m_trackStart), static_cast<Element*>(m_trackMiddle),
                          static_cast<Element*>(m_trackEnd)})
    {
        if (horizontal)
            part->SetHStretch(true);
        else
            part->SetVStretch(true);
    }
    // Parts narrower than the bar sit in the middle of its thickness.
    for (Element* part : {static_cast<Element*>(m_decreaseButton), static_cast<Element*>(m_increaseButton),
                          static_cast<Element*>(m_endButton), static_cast<Element*>(m_thumb),
                          static_cast<Element*>(m_trackStart), static_cast<Element*>(m_trackMiddle),
                          static_cast<Element*>(m_trackEnd)})
    {
        if (horizontal)
            part->SetVAlign(VAlign::VCenter);
        else
            part->SetHAlign(HAlign::HCenter);
    }
}

void ScrollBar::SetThumbSkin(const char* picture, const char* glow)
{
    m_thumb->SetImagePath(picture);
    m_thumb->SetStateImagePath("Glow", glow, 0, 0);
}

// ---- Value model ----

float ScrollBar::GetValue() const
{
    float value = m_rawValue;
    if (value < m_minimum)
        value = m_minimum;
    if (value > m_maximum)
        value = m_maximum;
    // Snapping comes after limiting and counts from the minimum: with minimum 5 and step 10, a raw
    // 47 is 42 above the minimum, loses the remainder 2 and reads 45. The maximum itself can
    // therefore be out of reach: in 0 to 100 with step 30 the highest value is 90. A step of zero
    // must skip this, as fmod by zero gives NaN.
    const std::int32_t step = RoundAway(m_stepping);
    if (step > 0)
        value -= std::fmod(value - m_minimum, static_cast<float>(step));
    return value;
}

std::int32_t ScrollBar::GetValueRounded() const
{
    return RoundAway(GetValue());
}

float ScrollBar::GetRelativeValue() const
{
    // Guards the division; an empty or reversed range, or a NaN end, gives 0.
    if (!(m_maximum > m_minimum))
        return 0.0f;
    return (GetValue() - m_minimum) / (m_maximum - m_minimum);
}

void ScrollBar::SetValue(float value)
{
    const float old = GetValue();
    // Kept as given, even outside the range; GetValue does the limiting.
    m_rawValue = value;
    NotifyValueChange(old, GetValue());
}

void ScrollBar::SetValueInt(std::int32_t value)
{
    SetValue(static_cast<float>(value));
}

void ScrollBar::SetRelativeValue(float fraction)
{
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const float old = GetValue();
    // A fraction of 0.25 in 20 to 100 stores 80 * 0.25 + 20 = 40. A reversed range counts as zero
    // wide, so the minimum is stored.
    m_rawValue = NonNegative(m_maximum - m_minimum) * fraction + m_minimum;
    NotifyValueChange(old, GetValue());
}

void ScrollBar::SetRange(float minimum, float maximum)
{
    // Has to be read before the ends change, because GetValue is computed from them. The raw value
    // is left alone, so a narrowed range hides it without losing it: raw 80 reads 50 in 0 to 50
    // and 80 again once the maximum is back at 100.
    const float old = GetValue();
    const bool changed = minimum != m_minimum || maximum != m_maximum;
    m_minimum = minimum;
    m_maximum = maximum;
    if (changed)
    {
        EventArgs args;
        OnRangeChanged(args);
    }
    NotifyValueChange(old, GetValue());
}

void ScrollBar::ScrollToEnd()
{
    const float old = GetValue();
    m_rawValue = m_maximum;
    NotifyValueChange(old, GetValue());
}

// Starts from the limited value, not the raw one, so steps beyond an end do not pile up: at a
// maximum of 100 a step of 1 stores 101, and the next one stores 101 again.
void ScrollBar::Step(bool increase, bool large)
{
    const auto amount = static_cast<float>(large ? GetLargeChange() : GetSmallChange());
    SetValue(GetValue() + (increase ? amount : -amount));
}

void ScrollBar::NotifyValueChange(float oldValue, float newValue)
{
    // The raw value may have moved although the visible one did not, as when stepping on at an
    // end; listeners then hear nothing.
    if (oldValue == newValue)
        return;
    EventArgs args;
    // With a small change of 1, going from 10 to 11 is a small scroll and from 10 to 15 a large
    // one. The size of the move decides, not the input it came from.
    if (std::fabs(newValue - oldValue) <= m_smallChange)
        OnSmallScroll(args);
    else
        OnLargeScroll(args);
    EventArgs changed;
    OnValueChanged(changed);
}

void ScrollBar::SetSmallChange(std::int32_t value)
{
    if (value <= 0)
        throw ArgumentOutOfRangeException("value: Must be positive.");
    m_smallChange = static_cast<float>(value);
}

void ScrollBar::SetLargeChange(std::int32_t value)
{
    // The text asks for two, but a large change of one has always been accepted.
    if (value <= 0)
        throw ArgumentOutOfRangeException("value: Must be at least two.");
    m_largeChange = static_cast<float>(value);
}

void ScrollBar::SetStepping(std::int32_t value)
{
    if (value < 0)
        throw ArgumentOutOfRangeException("value: Must be non-negative (zero disables stepping).");
    m_stepping = static_cast<float>(value);
}

std::int32_t ScrollBar::GetSmallChange() const
{
    return RoundAway(m_smallChange);
}

std::int32_t ScrollBar::GetLargeChange() const
{
    return RoundAway(m_largeChange);
}

std::int32_t ScrollBar::GetStepping() const
{
    return RoundAway(m_stepping);
}

void ScrollBar::SetScrollsToEnd(bool on)
{
    m_scrollsToEnd = on;
    m_endButton->SetVisibility(on ? Visibility::Visible : Visibility::Collapsed);
    m_endButton->SetFlag(AcceptsFocus | TabStop, on);
}

void ScrollBar::OnRangeChanged(EventArgs& args)
{
    m_rangeChanged.Raise(this, args);
    // The thumb's place and its hidden state are worked out only in ArrangeOverride, so an
    // override of this method should call it to keep the thumb in step with the range.
    InvalidateArrange();
}

void ScrollBar::OnLargeScroll(EventArgs& args)
{
    m_largeScroll.Raise(this, args);
}

void ScrollBar::OnSmallScroll(EventArgs& args)
{
    m_smallScroll.Raise(this, args);
}

void ScrollBar::OnValueChanged(EventArgs& args)
{
    m_valueChanged.Raise(this, args);
    // Moves the thumb: its offset is derived from the value during arrangement.
    InvalidateArrange();
}

// ---- Repeating ----

void ScrollBar::SetRepeat(float amount)
{
    // Runs on a stop too, which makes any timer still pending stale without having to cancel it.
    // The numbers are only compared for equality.
    ++m_repeatGeneration;
    if (amount == 0.0f)
    {
        m_repeatAmount = 0.0f;
        m_pageRepeat = false;
        return;
    }
    // Reads the previous amount, so m_repeatAmount must not be overwritten before this line;
    // otherwise even the first repeat would use the short delay.
    const float delay = m_repeatAmount == 0.0f ? kFirstRepeatDelay : kNextRepeatDelay;
    GetManager()->AddTimer(GC::New<TimerCallback>(RepeatTick(this, m_repeatGeneration)), delay);
    m_repeatAmount = amount;
}

void ScrollBar::OnRepeatTick(std::uint32_t generation)
{
    if (!IsCurrentTick(generation) || m_repeatAmount == 0.0f)
        return;
    if (!IsAttached())
    {
        // A closed window's bar stops; a press after it is shown again starts afresh.
        SetRepeat(0.0f);
        return;
    }
    float amount = m_repeatAmount;
    if (m_pageRepeat)
    {
        // Paging follows the pointer as it is now, not where the press happened. With the pointer
        // at 300, a thumb centre at 280 pages on, while a centre at 310 has passed it and turns
        // the amount to zero.
        const RectF thumb = m_thumb->GetClientRectangle();
        const float centre = Along(m_thumb->ClientToScreen(
            PointF{(thumb.left + thumb.right) * 0.5f, (thumb.top + thumb.bottom) * 0.5f}));
        const float pointer = Along(GetManager()->GetMousePosition());
        if ((amount > 0.0f && centre >= pointer) || (amount < 0.0f && centre <= pointer))
            amount = 0.0f;
    }
    if (amount != 0.0f)
        SetValue(GetValue() + amount);
    // A non-zero amount schedules the next tick after the short delay; zero ends the repeat and
    // clears the paging flag.
    SetRepeat(amount);
}

// ---- Input of the parts ----

void ScrollBar::StepPress(MouseButtonEventArgs& args, bool increase)
{
    if (args.GetButton() != 0)
        return;
    const auto amount = static_cast<float>(increase ? GetSmallChange() : -GetSmallChange());
    // The press takes effect at once through SetValue; the timer set here only covers holding the
    // button down.
    SetRepeat(amount);
    SetValue(GetValue() + amount);
    args.MarkHandled();
}

void ScrollBar::OnDecreasePress(MouseButtonEventArgs& args)
{
    StepPress(args, false);
}

void ScrollBar::OnIncreasePress(MouseButtonEventArgs& args)
{
    StepPress(args, true);
}

void ScrollBar::OnTrackPress(MouseButtonEventArgs& args)
{
    if (args.GetButton() != 0)
        return;
    // Set before SetRepeat, which leaves it alone for a non-zero amount and clears it on a stop.
    // It makes later ticks check the pointer, which held step buttons do not need.
    m_pageRepeat = true;
    const RectF thumb = m_thumb->GetClientRectangle();
    const float centre = Along(m_thumb->ClientToScreen(
        PointF{(thumb.left + thumb.right) * 0.5f, (thumb.top + thumb.bottom) * 0.5f}));
    const float pointer = Along(PointF{args.GetX(), args.GetY()});
    // The bar pages towards the pointer; a press exactly level with the thumb's centre goes
    // towards the minimum.
    const auto amount = static_cast<float>(centre < pointer ? GetLargeChange() : -GetLargeChange());
    SetRepeat(amount);
    SetValue(GetValue() + amount);
    args.MarkHandled();
}

void ScrollBar::OnRepeatRelease(MouseButtonEventArgs& args)
{
    if (args.GetButton() != 0)
        return;
    SetRepeat(0.0f);
    args.MarkHandled();
}

void ScrollBar::OnEndClick(EventArgs&)
{
    ScrollToEnd();
}

void ScrollBar::OnThumbPress(MouseButtonEventArgs& args)
{
    if (args.GetButton() != 0)
        return;
    m_thumbDragging = true;
    // Remembers which point of the thumb was grabbed, in the thumb's own coordinates, so that it
    // does not jump to the pointer on the first move.
    m_grabOffset = m_thumb->ScreenToClient(PointF{args.GetX(), args.GetY()});
    args.MarkHandled();
}

void ScrollBar::OnThumbMove(MouseMotionEventArgs& args)
{
    if (!m_thumbDragging)
        return;
    args.MarkHandled();
    // The thumb's start can only move over the track length less its own. If nothing is left there
    // is no position to derive, and the division below would fail.
    const float travel = TrackLength() - ThumbLength();
    if (!(travel > 0.0f))
        return;
    // With a track of 200, a thumb of 20 and a grab at 10, a pointer at 100 on the track puts the
    // thumb at 90; 90 of 180 is 0.5, or value 50 in 0 to 100.
    const float position =
        Along(m_track->ScreenToClient(PointF{args.GetX(), args.GetY()})) - Along(m_grabOffset);
    const float fraction = std::clamp(position / travel, 0.0f, 1.0f);
    const float old = GetValue();
    m_rawValue = NonNegative(m_maximum - m_minimum) * fraction + m_minimum;
    NotifyValueChange(old, GetValue());
}

void ScrollBar::OnThumbRelease(MouseButtonEventArgs& args)
{
    if (args.GetButton() != 0)
        return;
    m_thumbDragging = false;
    args.MarkHandled();
}

// ---- Layout ----

float ScrollBar::Along(const PointF& point) const
{
    return IsHorizontal() ? point.x : point.y;
}

float ScrollBar::AlongSize(const SizeF& size) const
{
    return IsHorizontal() ? size.width : size.height;
}

SizeF ScrollBar::MakeSize(float along, float across) const
{
    return IsHorizontal() ? SizeF{along, across} : SizeF{across, along};
}

float ScrollBar::TrackLength() const
{
    return IsHorizontal() ? m_track->GetClientWidth() : m_track->GetClientHeight();
}

float ScrollBar::ThumbLength() const
{
    return IsHorizontal() ? m_thumb->GetClientWidth() : m_thumb->GetClientHeight();
}

SizeF ScrollBar::MeasureOverride(const SizeF& available)
{
    const float thickness = GetThickness();
    for (Element* part : {static_cast<Element*>(m_decreaseButton), static_cast<Element*>(m_increaseButton),
                          static_cast<Element*>(m_endButton), static_cast<Element*>(m_thumb),
                          static_cast<Element*>(m_trackStart), static_cast<Element*>(m_trackMiddle),
                          static_cast<Element*>(m_trackEnd)})
        part->Measure(available);
    // The other parts must be measured first, since the track is offered only what the three
    // buttons leave: 200 less two buttons of 16 and an end length of 0 is 168.
    const float buttons = AlongSize(m_decreaseButton->GetDesiredSize()) +
                          AlongSize(m_increaseButton->GetDesiredSize()) +
                          AlongSize(m_endButton->GetDesiredSize());
    float length = AlongSize(available);
    // Offered no bound, the bar asks for its buttons and thumb rather than for infinity.
    if (!std::isfinite(length))
        length = buttons + AlongSize(m_thumb->GetDesiredSize());
    m_track->Measure(MakeSize(NonNegative(length - buttons), thickness));
    return MakeSize(length, thickness);
}

void ScrollBar::PlacePart(Element* part, float offset, float length)
{
    const float thickness = GetThickness();
    if (IsHorizontal())
        part->ArrangeAt(offset, 0.0f, length, thickness);
    else
        part->ArrangeAt(0.0f, offset, thickness, length);
}

SizeF ScrollBar::ArrangeOverride(const SizeF& finalSize)
{
    const float length = AlongSize(finalSize);
    const float decrease = AlongSize(m_decreaseButton->GetDesiredSize());
    const float increase = AlongSize(m_increaseButton->GetDesiredSize());
    const float end = AlongSize(m_endButton->GetDesiredSize());
    PlacePart(m_decreaseButton, 0.0f, decrease);
    // The end button is outermost, with the increase button just before it.
    PlacePart(m_endButton, length - end, end);
    PlacePart(m_increaseButton, length - end - increase, increase);

    const float trackStart = decrease;
    const float trackLength = NonNegative(length - decrease - increase - end);
    const float trackEnd = trackStart + trackLength;
    PlacePart(m_track, trackStart, trackLength);

    const float startLength = AlongSize(m_trackStart->GetDesiredSize());
    const float endLength = AlongSize(m_trackEnd->GetDesiredSize());
    PlacePart(m_trackStart, trackStart - kTrackStartOverlap, startLength);
    // Lets the end piece finish 6 beyond the track: a track ending at 184 and a piece 10 long put
    // it at 180 to 190.
    PlacePart(m_trackEnd, trackEnd + kTrackEndOverlap - endLength, endLength);
    const float middleStart = trackStart - kTrackStartOverlap + startLength;
    // Begins where the start piece stops but runs to the far edge of the end piece, which lies
    // over it because it was created later.
    PlacePart(m_trackMiddle, middleStart, trackEnd + kTrackEndOverlap - middleStart);

    const float thumbLength = AlongSize(m_thumb->GetDesiredSize());
    // The value covers the track length less the thumb: a track from 16, 168 long, with a thumb of
    // 20 puts the halfway value at 16 + 0.5 * 148 = 90.
    PlacePart(m_thumb, trackStart + GetRelativeValue() * (trackLength - thumbLength), thumbLength);
    // Hides the thumb while there is nothing to scroll through; renewed on each arrangement.
    m_thumb->SetFlag(Hidden, !(m_maximum > m_minimum));
    return MakeSize(length, GetThickness());
}

// ---- Layout files ----

void ScrollBar::ReadXml(ElementXmlContext& context)
{
    auto* bar = context.Get<ScrollBar>();
    float minimum = 0.0f;
    float maximum = 0.0f;
    const bool hasMinimum = context.ReadFloat("Minimum", minimum);
    const bool hasMaximum = context.ReadFloat("Maximum", maximum);
    if (hasMinimum != hasMaximum)
        ThrowCorruptXml("Must specify both or neither Minimum and/or Maximum.");
    if (hasMinimum)
    {
        // Equal ends are accepted and give an empty range.
        if (maximum < minimum)
            ThrowCorruptXml("Minimum must not be greater than Maximum.");
        bar->SetRange(minimum, maximum);
    }
    float value = 0.0f;
    if (context.ReadFloat("Value", value))
        bar->SetValue(value);
    bool scrollsToEnd = false;
    if (context.ReadBool("ScrollsToEnd", scrollsToEnd))
        bar->SetScrollsToEnd(scrollsToEnd);
    std::int32_t change = 0;
    if (context.ReadInt("SmallChange", change))
        bar->SetSmallChange(change);
    if (context.ReadInt("LargeChange", change))
        bar->SetLargeChange(change);
}

void ScrollBar::Trace()
{
    ContainerControl::Trace();
    GC::TraceMember(m_rangeChanged);
    GC::TraceMember(m_largeScroll);
    GC::TraceMember(m_smallScroll);
    GC::TraceMember(m_valueChanged);
    // The parts are named here as well as being children; a new collectable member needs its own
    // line in this method.
    GC::AddRoot(m_track);
    GC::AddRoot(m_thumb);
    GC::AddRoot(m_decreaseButton);
    GC::AddRoot(m_increaseButton);
    GC::AddRoot(m_endButton);
    GC::AddRoot(m_trackStart);
    GC::AddRoot(m_trackMiddle);
    GC::AddRoot(m_trackEnd);
}

} // namespace Corvanth
