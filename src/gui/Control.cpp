/*
 * Holds the state of one GUI control and turns calls from the input, layout and painting code into
 * changes of that state and events. Setters store the new value first and notify afterwards, and
 * they do nothing when the value is unchanged. Changes that can alter which element is under the
 * mouse also ask the manager to recompute the hover. The On methods are the overridable step
 * before an event, and a few of them act first: Tab moves the focus, a press takes it and entering
 * shows a tool tip.
 */
#include "gui/Control.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Blittable.h"
#include "gui/ColorMatrixProperty.h"
#include "gui/ContainerControl.h"
#include "gui/DragEventArgs.h"
#include "gui/EventHandlerAdapter.h"
#include "gui/GuiManager.h"
#include "gui/LocationProperty.h"
#include "gui/Painter.h"

namespace Corvanth
{

// Initialised at compile time, so it can be used from the static initialisers of other files.
constinit const TagKey ArtTagKey("ArtTag");

namespace
{

constexpr std::int32_t kEscapeKey = 27;
constexpr std::int32_t kTabKey = 9;
// Tested as a mask for a non-zero result, so either bit alone keeps Tab from cycling.
constexpr std::uint16_t kAltModifiers = 0x100 | 0x200;

// Ids are never reused; the first control gets 1.
std::int32_t NextControlId()
{
    static std::int32_t counter = 0;
    return ++counter;
}

// The tool tip registered as showing in the manager, when it belongs to control.
ToolTipPopup* ActiveToolTipOf(Control* control)
{
    ToolTipPopup* active = GetActiveToolTip(control->GetManager());
    return active && active->GetOwner() == control ? active : nullptr;
}

} // namespace

Control::Control() : m_id(NextControlId()) {}

Control::~Control()
{
    FreeTags();
}

bool Control::HasTag(std::string_view tag) const
{
    // The qualifier is needed: an unqualified call would come straight back to this override.
    return TagSet::HasTag(tag);
}

void Control::AddTag(std::string_view tag)
{
    TagSet::AddTag(tag);
}

void Control::RemoveTag(std::string_view tag)
{
    TagSet::RemoveTag(tag);
}

void Control::OnTagsChanged(std::string_view)
{
    // The changed tag is not passed on; a subscriber that needs it has to query the set.
    EventArgs args;
    OnFlagChange(args);
}

std::string_view Control::GetTypeName() const
{
    return "Control";
}

Element* Control::GetParentElement() const
{
    return m_parent;
}

void Control::SetTabIndex(std::uint32_t index)
{
    if (index == m_tabIndex)
        return;
    m_tabIndex = index;
    EventArgs args;
    OnTabIndexChanged(args);
}

void Control::SetClientRectangle(const RectF& rectangle)
{
    // Exact on all four values: an empty rectangle replaced by another empty one still resizes.
    if (rectangle.left == m_clientRectangle.left && rectangle.right == m_clientRectangle.right &&
        rectangle.top == m_clientRectangle.top && rectangle.bottom == m_clientRectangle.bottom)
        return;
    // Stored before OnResize, so handlers read the new rectangle, and one that sets the same
    // rectangle again ends at the test above.
    m_clientRectangle = rectangle;
    EventArgs args;
    OnResize(args);
}

void Control::SetFlag(std::uint32_t mask, bool on)
{
    if (on)
        m_flags |= mask;
    else
        m_flags &= ~mask;
    // The modal filter of the hit test reads this bit, so the element under the mouse may change
    // with it: also when other bits are set or cleared in the same call.
    if ((mask & Modal) != 0 && IsAttached())
        GetManager()->InvalidateHover();
}

Element* Control::HitTest(const PointI& point, std::uint32_t, std::int32_t)
{
    // Each edge is cut to an integer before subtracting: left 0.9 and right 10.1 give 10 - 0 = 10,
    // not the 9 of the cut difference. Valid x values then run from 0 to 9, and an empty or
    // inverted rectangle is never hit.
    const std::int32_t width = static_cast<std::int32_t>(m_clientRectangle.right) -
                               static_cast<std::int32_t>(m_clientRectangle.left);
    const std::int32_t height = static_cast<std::int32_t>(m_clientRectangle.bottom) -
                                static_cast<std::int32_t>(m_clientRectangle.top);
    if (point.x < 0 || point.x >= width || point.y < 0 || point.y >= height)
        return nullptr;
    // For a ContainerControl a null here also rules out its children, because its hit test asks
    // this one first.
    if (!IsVisible() || HasFlag(Unpickable))
        return nullptr;
    return this;
}

AnimatableProperty* Control::GetAnimatableProperty(std::string_view name)
{
    if (name == "ColorMatrix")
    {
        // Blittable is not a base of Control, so only the run-time type can tell; a control
        // without it gets null.
        if (auto* blittable = dynamic_cast<Blittable*>(this))
            return GC::New<ColorMatrixProperty>(this, blittable);
    }
    else if (name == "Location")
        return GC::New<LocationProperty>(this);
    return nullptr;
}

bool Control::AddEventHandler(std::string_view name, EventHandlerHolder* handler)
{
    if (handler == nullptr)
        ThrowNullPointerException("##variable");
    // One pointer serves all the names because these events share the argument type EventArgs. An
    // event with other arguments needs its own Subscribe call.
    Event<Control, EventArgs>* event = nullptr;
    if (name == "FlagChange")
        event = &m_flagChange;
    else if (name == "Enter")
        event = &m_enter;
    else if (name == "Leave")
        event = &m_leave;
    else if (name == "MouseEnter")
        event = &m_mouseEnter;
    else if (name == "MouseLeave")
        event = &m_mouseLeave;
    else if (name == "GotFocus")
        event = &m_gotFocus;
    else if (name == "LostFocus")
        event = &m_lostFocus;
    if (event == nullptr)
        return false;
    event->Subscribe(EventHandlerAdapter<Control, EventArgs>(handler));
    return true;
}

void Control::SetLocation(const PointF& point)
{
    if (point.x == m_location.x && point.y == m_location.y)
        return;
    m_location = point;
    // The parent is asked, not this control: a move can bring the control under a resting mouse as
    // well as take it away.
    if (m_parent != nullptr && m_parent->IsUnderMouse())
        GetManager()->InvalidateHover();
    EventArgs args;
    OnLocationChanged(args);
}

void Control::SetParentInternal(Element* parent)
{
    // Unchecked: the parent must be a ContainerControl or null.
    m_parent = static_cast<ContainerControl*>(parent);
}

void Control::OnUpdate()
{
    m_updated.Raise(this, EventArgs());
}

void Control::PaintIfVisible(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    if (!IsVisible())
        return;
    // Both flags are read once, so the pushes and pops below stay paired even if Paint changes the
    // flags.
    const bool unclipped = HasFlag(Unclipped);
    const bool clipChildren = HasFlag(ClipChildren);
    // Moves the client rectangle's corner onto the control's location. With location (100, 50) and
    // a client origin of (0, 20), scroll is (0, -20), and content at (0, 20) appears at (100, 50).
    const PointF scroll{-m_clientRectangle.left, -m_clientRectangle.top};
    painter->PushOffset(m_location);
    painter->PushOffset(scroll);
    // Painted before the client clip is pushed, so the background is not cut to the client
    // rectangle.
    PaintBackground(painter);
    painter->Pop();
    painter->PushClippedOffset(scroll, m_clientRectangle);
    if (unclipped)
        painter->PushFromChildClip();
    Paint(painter);
    if (unclipped)
        painter->Pop();
    // Shared by the two places below, of which exactly one runs: inside the client clip with
    // ClipChildren, after its removal without. Either way the children come after the control's
    // own Paint.
    const auto paintChildren = [&]
    {
        if (unclipped)
            painter->PushFromChildClip();
        PaintChildren(painter);
        if (unclipped)
            painter->Pop();
    };
    if (clipChildren)
        paintChildren();
    painter->Pop();
    if (!clipChildren)
    {
        // Outside the control's clip, but still in its own coordinates: the hit test finds the
        // children there too, also when the client rectangle does not start at (0, 0).
        painter->PushOffset(scroll);
        paintChildren();
        painter->Pop();
    }
    // Takes off the location pushed first, leaving the painter's stack as it was on entry.
    painter->Pop();
}

void Control::OnEnter(EventArgs& args)
{
    m_enter.Raise(this, args);
}

void Control::OnGotFocus(EventArgs& args)
{
    m_gotFocus.Raise(this, args);
}

void Control::OnPreviewKeyDown(KeyPressEventArgs& args)
{
    m_previewKeyDown.Raise(this, args);
}

void Control::OnKeyDown(KeyPressEventArgs& args)
{
    if (args.GetKey() == kEscapeKey && !args.IsHandled())
    {
        // A handled cancel ends the key here and KeyDown is not raised; an Escape nobody handles
        // goes on to KeyDown.
        OnCancel(args);
        if (args.IsHandled())
            return;
    }
    if (args.GetKey() == kTabKey && HasFlag(TabCycle) && !args.IsHandled() &&
        (args.GetModifiers() & kAltModifiers) == 0 && !args.IsControlDown())
    {
        // Shift reverses the direction. The result is ignored, so Tab counts as handled even when
        // the focus had nowhere to go. A Transparent control cycles too but leaves the key
        // unhandled.
        CycleFocus(!args.IsShiftDown(), true);
        if (!HasFlag(Transparent))
        {
            // Held, the key repeats.
            args.SetFlag(true);
            args.MarkHandled();
        }
    }
    // Also raised for a Tab that was just marked handled, so subscribers must check that
    // themselves.
    m_keyDown.Raise(this, args);
}

void Control::OnTextInput(TextInputEventArgs& args)
{
    m_textInput.Raise(this, args);
}

void Control::OnKeyUp(KeyEventArgs& args)
{
    m_keyUp.Raise(this, args);
}

void Control::OnLeave(EventArgs& args)
{
    m_leave.Raise(this, args);
}

void Control::OnLostFocus(EventArgs& args)
{
    m_lostFocus.Raise(this, args);
}

void Control::OnCancel(HandledEventArgs& args)
{
    m_cancel.Raise(this, args);
}

void Control::OnClick(MouseButtonEventArgs& args)
{
    m_click.Raise(this, args);
}

void Control::OnMultiClick(MouseClickEventArgs& args)
{
    m_multiClick.Raise(this, args);
}

void Control::OnMouseDown(MouseButtonEventArgs& args)
{
    if (args.GetButton() == 0 && !HasFlag(NoFocusOnClick))
    {
        // The focus request comes before the MouseDown event, so subscribers run after it. A
        // control without a parent has no one to focus it, yet still marks the press handled
        // unless it is Transparent.
        if (m_parent != nullptr)
            FocusChild(m_parent, this);
        if (!HasFlag(Transparent))
            args.MarkHandled();
    }
    m_mouseDown.Raise(this, args);
}

void Control::OnMouseEnter(EventArgs& args)
{
    m_mouseEnter.Raise(this, args);
    // Tested after the event, because a handler may have detached the control. During a drag, tool
    // tips are neither shown nor closed.
    if (!IsAttached() || GetManager()->GetDragObject() != nullptr)
        return;
    if (ToolTipPopup* toolTip = GetToolTip())
        ShowToolTip(toolTip);
    else if (ToolTipPopup* active = ActiveToolTipOf(this))
        active->Close();
}

void Control::OnMouseHover(HandledEventArgs& args)
{
    m_mouseHover.Raise(this, args);
}

void Control::OnMouseLeave(EventArgs& args)
{
    m_mouseLeave.Raise(this, args);
}

void Control::OnMouseMove(MouseMotionEventArgs& args)
{
    m_mouseMove.Raise(this, args);
}

void Control::OnMouseUp(MouseButtonEventArgs& args)
{
    m_mouseUp.Raise(this, args);
}

void Control::OnMouseWheel(MouseWheelEventArgs& args)
{
    m_mouseWheel.Raise(this, args);
}

void Control::OnDragDrop(DragEventArgs& args)
{
    m_dragDrop.Raise(this, args);
}

void Control::OnFlagChange(EventArgs& args)
{
    m_flagChange.Raise(this, args);
}

void Control::ShowToolTip(ToolTipPopup* toolTip)
{
    if (toolTip == nullptr)
        return;
    Element* element = toolTip->GetPopupElement();
    // A tool tip whose element is not in an attached tree is ignored without an error.
    if (element == nullptr || element->GetParentElement() == nullptr || !element->IsAttached())
        return;
    toolTip->Anchor(this);
}

ToolTipPopup* Control::GetToolTip()
{
    if (m_toolTipSource == nullptr)
        return nullptr;
    // The source is asked anew on every call and nothing is cached, which lets RefreshToolTip pick
    // up changed content.
    ToolTipRequestEventArgs request;
    m_toolTipSource->Invoke(this, request);
    return request.GetResult();
}

void Control::PaintBackground(Painter*) {}

// Empty here; ContainerControl overrides it to paint its list.
void Control::PaintChildren(Painter*) {}

// No event is behind this one or OnTabIndexChanged: they are hooks for derived classes only.
void Control::OnLocationChanged(EventArgs&) {}

void Control::OnTabIndexChanged(EventArgs&) {}

void Control::OnResize(EventArgs& args)
{
    m_resize.Raise(this, args);
}

void Control::RefreshToolTip(Control* control, bool force)
{
    // Checked also when forced: a forced refresh of no control has nothing to ask.
    if (control == nullptr)
        ThrowNullPointerException("##variable");
    // The order matters: the attached test guards the manager access in ActiveToolTipOf.
    if (!force && (!control->IsAttached() || ActiveToolTipOf(control) == nullptr))
        return;
    if (ToolTipPopup* toolTip = control->GetToolTip())
    {
        control->ShowToolTip(toolTip);
        return;
    }
    // Needed again for the forced path, which has skipped the test above and may hold a detached
    // control.
    if (!control->IsAttached())
        return;
    if (ToolTipPopup* active = ActiveToolTipOf(control))
        active->Close();
}

TagValue* Control::GetTagValue(const TagKey& key) const
{
    return m_tagValues.GetValue(key);
}

void Control::SetTagValue(const TagKey& key, TagValue* value)
{
    m_tagValues.SetValue(key, value);
}

bool Control::HasTagValue() const
{
    return m_tagValues.Has(ArtTagKey);
}

void Control::Trace()
{
    Element::Trace();
    // The collector learns of the handlers through this list, so a new event member must be added
    // to it. The casts give the differently typed events one common type.
    for (EventBase* event :
         {static_cast<EventBase*>(&m_enter),          static_cast<EventBase*>(&m_gotFocus),
          static_cast<EventBase*>(&m_previewKeyDown), static_cast<EventBase*>(&m_keyDown),
          static_cast<EventBase*>(&m_textInput),      static_cast<EventBase*>(&m_keyUp),
          static_cast<EventBase*>(&m_leave),          static_cast<EventBase*>(&m_lostFocus),
          static_cast<EventBase*>(&m_cancel),         static_cast<EventBase*>(&m_click),
          static_cast<EventBase*>(&m_multiClick),     static_cast<EventBase*>(&m_mouseDown),
          static_cast<EventBase*>(&m_mouseEnter),     static_cast<EventBase*>(&m_mouseHover),
          static_cast<EventBase*>(&m_mouseLeave),     static_cast<EventBase*>(&m_mouseMove),
          static_cast<EventBase*>(&m_mouseUp),        static_cast<EventBase*>(&m_mouseWheel),
          static_cast<EventBase*>(&m_resize),         static_cast<EventBase*>(&m_dragDrop),
          static_cast<EventBase*>(&m_flagChange),     static_cast<EventBase*>(&m_updated)})
        GC::TraceMember(*event);
    // A reachable child therefore keeps its container alive, not only the other way round.
    GC::AddRoot(m_parent);
    GC::AddRoot(m_toolTipSource);
    GC::TraceMember(m_tagValues);
}

} // namespace Corvanth
