/*
 * Runs a window from its creation out of layout XML through placement, painting and dragging to
 * its removal. GetPlacement picks the rectangle from the maximized state, the stored position or
 * the start rule, and dragging feeds back into it by setting or clearing that position. The mouse
 * handlers drive BeginDrag, DragTo and EndDrag, which share the pointer and location recorded at
 * the press. Escape leads to RequestClose, which only clicks the close button or raises an event;
 * Close is what takes the form out of its parent.
 */
#include "gui/controls/Form.h"

#include "core/Delegate.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/DragEventArgs.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/HandlerBox.h"
#include "gui/IconHolder.h"
#include "gui/Painter.h"
#include "gui/controls/Button.h"
#include "platform/color/Color.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth
{

namespace
{

// A press becomes a drag once the pointer is more than this far away (squared).
constexpr float kDeadZoneSquared = 25.0f;

// NaN fails the comparison as well, so it also becomes 0.
float NonNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

// Open intervals on both axes: rectangles that only touch do not overlap.
bool Overlaps(const RectF& a, const RectF& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

Form::Form(ContainerControl* parent)
{
    if (parent == nullptr)
        ThrowNullPointerException("parent");
    AddChild(parent, this);
    try
    {
        SetFlag(AcceptsZChange | ClipChildren | CloseOnEscape, true);
        SetBlitter(nullptr);
    }
    catch (...)
    {
        // While this constructor runs, virtual calls reach no further than Form, so Close uses
        // Form's own OnClosing and OnClosed even when a derived class is being built.
        Close();
        throw;
    }
}

Form* Form::FormWithParent(ContainerControl* parent)
{
    Form* form = GC::New<Form>(parent);
    form->SetClientSize(kDefaultSize, kDefaultSize);
    return form;
}

Form::Form(ContainerControl* parent, Image* background) : Form(parent)
{
    if (background == nullptr)
    {
        // The delegated constructor has already finished and added the form to its parent, so its
        // catch block no longer helps and the form must be taken out here.
        Close();
        ThrowNullPointerException("background");
    }
    SetBackground(background);
    SizeToBackground();
}

Element* Form::HitTest(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    Element* hit = ContainerControl::HitTest(point, state, mode);
    // Only a hit on the form itself is put to the pixel test; a hit on a child and a miss are
    // returned as they are.
    if (hit != this || m_background == nullptr || !HasFlag(PixelPerfect))
        return hit;
    const RectF client = GetClientRectangle();
    // The order is left, right, top, bottom, moved to start at 0: a client area of 300 by 200
    // gives {0, 300, 0, 200}. The point becomes a rectangle one pixel wide and high, so (10, 20)
    // gives {10, 11, 20, 21}.
    const RectI destination{
        0, static_cast<std::int32_t>(client.right) - static_cast<std::int32_t>(client.left), 0,
        static_cast<std::int32_t>(client.bottom) - static_cast<std::int32_t>(client.top)};
    const RectI pixel{point.x, point.x + 1, point.y, point.y + 1};
    return PixelHitTest(m_blitter, pixel, m_background, destination, m_background->GetBounds()) ? this
                                                                                                : nullptr;
}

bool Form::RunAction(std::string_view name, const AttributeMap& attributes)
{
    if (name == "Close")
    {
        Close();
        return true;
    }
    if (name == "SetPicture")
    {
        const auto found = attributes.find("BackgroundSource");
        if (found == attributes.end())
            throw std::invalid_argument("BackgroundSource key not found.");
        // A key that is present with an empty value is accepted and clears the picture; only a
        // missing key throws.
        SetBackgroundSource(found->second);
        return true;
    }
    return ContainerControl::RunAction(name, attributes);
}

void Form::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("painter");
    // The fill must come first, as the picture is drawn over it; white remains where the picture
    // does not reach.
    if (m_solidColor)
        painter->FillRectangle(GetClientRectangle(), m_blitter, Color::FromArgb(255, 255, 255, 255));
    if (m_background != nullptr)
        painter->DrawImage(m_background, m_blitter, PointF{0.0f, 0.0f});
}

void Form::OnCancel(HandledEventArgs& args)
{
    if (!HasFlag(CloseOnEscape))
    {
        ContainerControl::OnCancel(args);
        return;
    }
    RequestCloseIfAttached();
    // Escape counts as used even if the form stays open, since the request leaves the decision to
    // the button or the event's handlers.
    args.MarkHandled();
}

void Form::OnMouseDown(MouseButtonEventArgs& args)
{
    // Marked before the base call, so the base handler already sees the press as handled.
    args.MarkHandled();
    if (m_movable && args.GetButton() == 0)
        BeginDrag(PointF{args.GetX(), args.GetY()});
    ContainerControl::OnMouseDown(args);
}

void Form::OnMouseMove(MouseMotionEventArgs& args)
{
    if (m_dragging)
    {
        DragTo(PointF{args.GetX(), args.GetY()});
        args.MarkHandled();
    }
    ContainerControl::OnMouseMove(args);
}

void Form::OnMouseUp(MouseButtonEventArgs& args)
{
    if (m_dragging)
    {
        EndDrag();
        args.MarkHandled();
    }
    ContainerControl::OnMouseUp(args);
}

void Form::OnDragDrop(DragEventArgs& args)
{
    // The base call must come first: the check below asks whether it left the object taken.
    ContainerControl::OnDragDrop(args);
    if (!args.IsHandled())
        args.Stop();
}

SizeF Form::MeasureContent(const SizeF&)
{
    if (m_background == nullptr)
        return SizeF{};
    return SizeF{static_cast<float>(m_background->GetWidth()), static_cast<float>(m_background->GetHeight())};
}

// Leaves the client rectangle as it is; a caller that wants the form to follow the new picture
// calls SizeToBackground afterwards.
void Form::SetBackground(Image* background)
{
    m_background = background;
    if (IsMeasureValid())
        InvalidateMeasure();
}

void Form::SizeToBackground()
{
    if (m_background == nullptr)
    {
        SetClientRectangle(RectF{});
        return;
    }
    SetClientRectangle(RectF{0.0f, static_cast<float>(m_background->GetWidth()), 0.0f,
                             static_cast<float>(m_background->GetHeight())});
}

// With a close button set, CloseRequested is not raised here, so a handler that must run in both
// cases has to listen to the button's click too. Neither path removes the form by itself.
void Form::RequestClose(EventArgs& args)
{
    if (m_closeButton != nullptr)
        m_closeButton->OnButtonClick(args);
    else
        m_closeRequested.Raise(this, args);
}

void Form::OnClosing(EventArgs& args)
{
    m_closing.Raise(this, args);
}

void Form::OnClosed(EventArgs& args)
{
    m_closed.Raise(this, args);
}

void Form::Close()
{
    // A form without a parent counts as closed, so closing it a second time raises no events.
    if (GetParent() == nullptr)
        return;
    EventArgs closing;
    OnClosing(closing);
    // A Closing handler may have taken the form out already.
    if (ContainerControl* parent = GetParent())
        RemoveChild(parent, this);
    // Raised whether the form was removed here or by a Closing handler.
    EventArgs closed;
    OnClosed(closed);
}

void Form::OnConstructionFailed()
{
    // Closing works on the parent's children and raises events, so it is skipped when the parent
    // is itself abandoned.
    if (ContainerControl* parent = GetParent(); parent != nullptr && !GC::IsAbandoned(parent))
        Close();
}

void Form::RequestCloseIfAttached()
{
    if (GetParent() == nullptr)
        return;
    EventArgs args;
    RequestClose(args);
}

void Form::SetBackgroundSource(const std::string& path)
{
    SetBackground(path.empty() ? nullptr : GetManager()->GetImage(path));
}

void Form::AddDragBarrier(Element* element)
{
    if (element == nullptr)
        ThrowNullPointerException("element");
    if (std::find(m_dragBarriers.begin(), m_dragBarriers.end(), element) != m_dragBarriers.end())
        throw std::invalid_argument("element: Already in the list.");
    m_dragBarriers.push_back(element);
}

RectF Form::GetPlacement(const SizeF& desiredSize, const SizeF& availableSize)
{
    if (m_maximized)
        return RectF{0.0f, availableSize.width, 0.0f, availableSize.height};
    GuiManager* manager = GetManager();
    float x = GetX();
    float y = GetY();
    if (!IsPositionSet() && m_hasStartPosition)
    {
        // Mode 1 centres and mode 2 aligns with the far edge; other values mean the near edge. On
        // an area 800 wide, a form 300 wide gets 250 for mode 1 and 500 for mode 2, and the offset
        // is added to that.
        const auto term = [](std::int32_t mode, float available, float size) {
            return mode == 1 ? (available - size) * 0.5f : mode == 2 ? available - size : 0.0f;
        };
        x = m_startXOffset + term(m_startHorizontal, availableSize.width, desiredSize.width);
        y = m_startYOffset + term(m_startVertical, availableSize.height, desiredSize.height);
        // Whole units first, then whole device pixels, so the window's edges fall on pixels.
        const DpiScale& scale = manager->GetDpiScale();
        // The casts cut toward zero, so 250.7 becomes 250 before the conversion to device pixels
        // and back.
        const PointI device = scale.ToDevicePoint(PointF{static_cast<float>(static_cast<std::int32_t>(x)),
                                                         static_cast<float>(static_cast<std::int32_t>(y))});
        const PointF logical = scale.ToLogicalPoint(device);
        x = logical.x;
        y = logical.y;
    }
    RectF rectangle{x, x + desiredSize.width, y, y + desiredSize.height};
    // Each axis tests the unmoved rectangle twice; the second test wins: the right edge and the top
    // edge stay on the screen when the window is larger than it.
    const RectF& screen = manager->GetScreenRectangleF();
    // On a screen from 0 to 800, a form 900 wide at x -50 gets dx 50, then -50, and ends at -100
    // to 800. On a height of 600, one 700 tall at y -50 gets dy -50, then 50, and ends at 0 to
    // 700.
    float dx = 0.0f;
    if (rectangle.left < screen.left)
        dx = screen.left - rectangle.left;
    if (rectangle.right > screen.right)
        dx = screen.right - rectangle.right;
    float dy = 0.0f;
    if (rectangle.bottom > screen.bottom)
        dy = screen.bottom - rectangle.bottom;
    if (rectangle.top < screen.top)
        dy = screen.top - rectangle.top;
    return RectF{rectangle.left + dx, rectangle.right + dx, rectangle.top + dy, rectangle.bottom + dy};
}

void Form::SetMaximized(bool maximized)
{
    // More than a shortcut: maximizing twice would save the forced stretch over the form's own,
    // and restoring could no longer bring that back.
    if (maximized == m_maximized)
        return;
    m_maximized = maximized;
    if (maximized)
    {
        m_hStretchBeforeMaximized = GetHStretch();
        m_vStretchBeforeMaximized = GetVStretch();
        SetStretch(true);
    }
    else
    {
        SetHStretch(m_hStretchBeforeMaximized);
        SetVStretch(m_vStretchBeforeMaximized);
    }
    InvalidateLayout();
    OnPlacementChanged();
}

void Form::SetGroup(IconHolder* group)
{
    if (group == m_group)
        return;
    m_group = group;
    InvalidateLayout();
    OnPlacementChanged();
}

void Form::SetBlitter(RenderOperation* blitter)
{
    // Null is replaced when it is set, so Paint and HitTest pass m_blitter on without looking for
    // a default.
    m_blitter = blitter != nullptr ? blitter : GetManager()->GetStandardOperation();
}

// Only stores the rule and requests no layout: it takes effect the next time GetPlacement runs,
// and only while the form has no position of its own.
void Form::SetStartPosition(std::int32_t horizontal, std::int32_t vertical, float xOffset, float yOffset)
{
    m_hasStartPosition = true;
    m_startHorizontal = horizontal;
    m_startVertical = vertical;
    m_startXOffset = xOffset;
    m_startYOffset = yOffset;
}

void Form::SetStartPosition(std::string_view words, float xOffset, float yOffset)
{
    // -1 marks an axis not chosen yet, and the first word that fits an axis keeps it.
    // "Right,Center" gives horizontal 2 and vertical 1, because Center then finds only the
    // vertical axis open; in "Center,Top" Center takes both and Top changes nothing. Words must
    // match exactly, including case and blanks.
    std::int32_t horizontal = -1;
    std::int32_t vertical = -1;
    while (true)
    {
        const std::size_t comma = words.find(',');
        // Without a comma the position is npos and substr returns all that is left, which makes it
        // the last word.
        const std::string_view word = words.substr(0, comma);
        if (horizontal < 0)
            horizontal = word == "Center" || word == "HCenter" ? 1
                         : word == "Left"                      ? 0
                         : word == "Right"                     ? 2
                                                               : -1;
        if (vertical < 0)
            vertical = word == "Center" || word == "VCenter" ? 1
                       : word == "Top"                       ? 0
                       : word == "Bottom"                    ? 2
                                                             : -1;
        if (comma == std::string_view::npos)
            break;
        words.remove_prefix(comma + 1);
    }
    // An axis that no word has named falls back to 0, left or top; an empty string therefore means
    // the top left corner.
    SetStartPosition(std::max(horizontal, 0), std::max(vertical, 0), xOffset, yOffset);
}

void Form::BeginDrag(const PointF& pointer)
{
    m_dragging = true;
    m_dragStarted = false;
    m_pressPoint = pointer;
    // Where the form is shown, which a start position or the screen's edges may have chosen.
    m_locationAtPress = GetLocation();
    // Tells DragTo whether a return to the press point should restore a position or hand the form
    // back to its start rule.
    m_locationSetAtPress = IsPositionSet();
}

void Form::DragTo(const PointF& pointer)
{
    const float dx = pointer.x - m_pressPoint.x;
    const float dy = pointer.y - m_pressPoint.y;
    // Squared lengths avoid a root. A move of (3, 4) gives exactly 25 and is still inside; (4, 4)
    // gives 32 and starts the drag.
    const bool outside = dx * dx + dy * dy > kDeadZoneSquared;
    if (outside)
        m_dragStarted = true;
    // m_dragStarted stays set until the drag ends, so a pointer that comes back into the dead zone
    // passes this check and reaches the branch that undoes the move.
    if (!m_dragStarted)
        return;
    if (!outside)
    {
        // Back at the press: where the form was, or its start position if it had never been placed.
        if (m_locationSetAtPress)
            SetPosition(m_locationAtPress);
        else
            ClearPosition();
        return;
    }
    // Measured from the press and not from the last step, so clamped or refused steps add no
    // drift. A form at (100, 50), pressed at (10, 10) with the pointer now at (40, 30), is meant
    // for (130, 70).
    const float x = m_locationAtPress.x + dx;
    const float y = m_locationAtPress.y + dy;
    const RectF clamped = GetManager()->ClampToScreen(
        RectF{x, x + NonNegative(GetClientWidth()), y, y + NonNegative(GetClientHeight())});
    RectF onScreen = clamped;
    // Barriers are compared in screen coordinates, so the parent's origin is added for that test
    // alone; the position set below stays relative to the parent.
    if (const Element* parent = GetParentElement())
    {
        const PointF origin = parent->ClientToScreen(PointF{0.0f, 0.0f});
        onScreen = RectF{clamped.left + origin.x, clamped.right + origin.x, clamped.top + origin.y,
                         clamped.bottom + origin.y};
    }
    // A refused step leaves the form at the last accepted position, and it moves again once the
    // pointer leads to a free place.
    if (OverlapsBarrier(onScreen))
        return;
    SetPosition(PointF{clamped.left, clamped.top});
}

// Changes only the drag state; the form stays where the last DragTo put it.
void Form::EndDrag()
{
    m_dragging = false;
    m_dragStarted = false;
}

void Form::OnPlacementChanged()
{
    // The cast gives null for a missing parent and for one that is not a desktop, and then nothing
    // needs to be told.
    if (auto* desktop = dynamic_cast<Desktop*>(GetParentElement()))
        desktop->RequestLayout();
}

void Form::ResolveCloseButton(GuiManager*, PostLoadEventArgs& args)
{
    const ElementKeyMap& keys = args.GetKeys();
    const auto found = keys.find(m_closeButtonName);
    // An unknown key and an element that is not a Button both leave null, and RequestClose then
    // falls back to CloseRequested.
    m_closeButton = found == keys.end() ? nullptr : dynamic_cast<Button*>(found->second);
}

bool Form::OverlapsBarrier(const RectF& screenRectangle) const
{
    for (const Element* barrier : m_dragBarriers)
    {
        // A barrier outside the element tree does not block. It stays in the list and counts again
        // once it has a parent.
        if (barrier->GetParentElement() == nullptr)
            continue;
        if (Overlaps(screenRectangle, barrier->ClientRectToScreen(barrier->GetClientRectangle())))
            return true;
    }
    return false;
}

Element* Form::Create(ElementXmlContext& context)
{
    return GC::New<Form>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void Form::ReadXml(ElementXmlContext& context)
{
    auto* form = context.Get<Form>();
    context.SetChildContainer(form);
    std::string background;
    const bool hasBackground = context.ReadString("BackgroundSource", background);
    bool value = false;
    if (context.ReadBool("Movable", value))
        form->m_movable = value;
    if (context.ReadBool("SolidColor", value))
        form->m_solidColor = value;
    if (hasBackground)
        form->SetBackgroundSource(background);
    std::string closeButton;
    if (context.ReadString("CloseButton", closeButton))
    {
        form->m_closeButtonName = closeButton;
        // The button may be read after the form's own attributes, so its name is kept and looked
        // up when the key map is complete. Without a post-load list only the name is stored.
        if (PostLoadList* postLoad = context.GetPostLoadList())
            postLoad->push_back(HandlerBox::Create(
                MethodDelegate<&Form::ResolveCloseButton, GuiManager, PostLoadEventArgs>(form)));
    }
    if (context.ReadBool("CloseOnEscape", value))
        form->SetFlag(CloseOnEscape, value);
    std::string start;
    if (context.ReadString("StartPosition", start))
    {
        // The offsets are read only together with a start position, and one that is not given
        // stays 0.
        float x = 0.0f;
        float y = 0.0f;
        context.ReadFloat("StartXOffset", x);
        context.ReadFloat("StartYOffset", y);
        form->SetStartPosition(start, x, y);
    }
    if (context.ReadBool("Maximized", value))
        form->SetMaximized(value);
}

std::size_t Form::GetExternalSize() const
{
    // Counts capacity instead of size, because reserved space takes up memory whether it is used
    // or not.
    return ContainerControl::GetExternalSize() + m_dragBarriers.capacity() * sizeof(Element*) +
           m_closeButtonName.capacity();
}

// Each collectable object the form points to must be reported here, and so must that of a new
// member, or the collector may free it while the form still uses it. NamedObjectMap is a separate
// base, so its references need their own call. Barriers stay alive through this list even after
// leaving the tree.
void Form::Trace()
{
    ContainerControl::Trace();
    NamedObjectMap::Trace();
    GC::TraceMember(m_closeRequested);
    GC::TraceMember(m_closing);
    GC::TraceMember(m_closed);
    for (Element* barrier : m_dragBarriers)
        GC::AddRoot(barrier);
    GC::AddRoot(m_blitter);
    GC::AddRoot(m_group);
    GC::AddRoot(m_background);
    GC::AddRoot(m_closeButton);
}

} // namespace Corvanth
