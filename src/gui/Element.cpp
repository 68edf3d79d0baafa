/*
 * Gives every GUI tree node its default behaviour and the shared machinery for tree changes,
 * focus, coordinates and layout. The defaults describe a node without parent or children, and the
 * shared code works through those same calls, so a subclass that overrides them gets the rest.
 * Layout takes two passes: Measure stores a desired size, then Arrange turns that and the parent's
 * slot into bounds, and both skip work while their last result is valid. Invalidation climbs from
 * a changed element towards the root. Adding or removing a child keeps parent link and child list
 * in step and has the manager recheck focus and hover.
 */
#include "gui/Element.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Corvanth
{

namespace
{

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Two empty rectangles are the same arrangement wherever they lie; NaN matches nothing.
bool SameLayoutRectangle(const RectF& a, const RectF& b)
{
    if (a.IsEmpty() && b.IsEmpty())
        return true;
    return a == b;
}

// NaN also gives 0, since it fails the comparison.
float NonNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

std::int32_t Truncate(float value)
{
    // Casting an out-of-range float to an integer is undefined in C++, so such values are clamped
    // and NaN becomes 0. The upper limit rounds up to 2147483648 as a float, which is why the
    // comparison must be strict.
    if (!(value > static_cast<float>(std::numeric_limits<std::int32_t>::min()) &&
          value < static_cast<float>(std::numeric_limits<std::int32_t>::max())))
        return std::isnan(value) ? 0
                                 : (value > 0.0f ? std::numeric_limits<std::int32_t>::max()
                                                 : std::numeric_limits<std::int32_t>::min());
    return static_cast<std::int32_t>(value);
}

// The margin taken off the space offered, or the content size a measure reports.
SizeF Minus(const SizeF& size, float width, float height)
{
    return SizeF{size.width - width, size.height - height};
}

void CheckNotNull(const void* pointer)
{
    if (pointer == nullptr)
        ThrowNullPointerException("##variable");
}

} // namespace

// NaN equals nothing, so the remembered size and rectangle can't match a real request before the
// first layout. The infinite maximum means no limit.
Element::Element()
    : m_lastAvailableSize{kNaN, kNaN}, m_lastArrangeRectangle{kNaN, kNaN, kNaN, kNaN}, m_maxSize{kInfinity,
                                                                                                 kInfinity}
{
}

Element::~Element() = default;

// ---- Virtual operations ----

bool Element::HasTag(std::string_view) const
{
    return false;
}

void Element::AddTag(std::string_view)
{
    throw NotSupportedException();
}

void Element::RemoveTag(std::string_view) {}

void Element::CreateParts() {}

void Element::ApplyStyle() {}

Element* Element::GetChild(std::size_t)
{
    throw ArgumentOutOfRangeException("index: Out of range.");
}

const Element* Element::GetChild(std::size_t) const
{
    throw ArgumentOutOfRangeException("index: Out of range.");
}

Element* Element::FindChildByType(const char16_t* typeName)
{
    return const_cast<Element*>(static_cast<const Element*>(this)->FindChildByType(typeName));
}

// Looks at direct children only and returns the first whose type name matches exactly, case
// included, or null.
const Element* Element::FindChildByType(const char16_t* typeName) const
{
    CheckNotNull(typeName);
    const std::u16string_view wanted(typeName);
    const std::size_t count = GetChildCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        const Element* child = GetChild(i);
        const std::string_view name = child->GetTypeName();
        if (name.size() == wanted.size() &&
            std::equal(name.begin(), name.end(), wanted.begin(),
                       [](char a, char16_t b)
                       { return static_cast<char16_t>(static_cast<unsigned char>(a)) == b; }))
            return child;
    }
    return nullptr;
}

std::size_t Element::GetChildCount() const
{
    return 0;
}

// Climbs parent by parent until an element overrides this, as Desktop does. A tree without such a
// root ends in the exception, so callers that may run detached ask IsAttached first.
GuiManager* Element::GetManager()
{
    Element* parent = GetParentElement();
    if (parent == nullptr)
        throw NotSupportedException("Can't call GetManager without a parent.");
    return parent->GetManager();
}

const GuiManager* Element::GetManager() const
{
    const Element* parent = GetParentElement();
    if (parent == nullptr)
        throw NotSupportedException("Can't call GetManager without a parent.");
    return parent->GetManager();
}

// True only if the parent chain reaches an element that overrides this to say so, as Desktop does.
bool Element::IsAttached() const
{
    const Element* parent = GetParentElement();
    return parent != nullptr && parent->IsAttached();
}

std::string_view Element::GetTypeName() const
{
    return "Element";
}

IconHolder* Element::GetWindowGroup()
{
    return nullptr;
}

std::int32_t Element::GetId() const
{
    return -1;
}

ContainerControl* Element::GetParent() const
{
    return nullptr;
}

Element* Element::GetParentElement() const
{
    return nullptr;
}

Element* Element::GetActiveChild()
{
    return nullptr;
}

const Element* Element::GetActiveChild() const
{
    return nullptr;
}

// Setting the value it already has is accepted, so generic code may write back what it read; here
// that means null.
void Element::SetActiveChild(Element* child)
{
    if (child != GetActiveChild())
        throw NotSupportedException();
}

std::string_view Element::GetCursorName() const
{
    return {};
}

std::uint32_t Element::GetTabIndex() const
{
    return 0;
}

void Element::SetTabIndex(std::uint32_t index)
{
    if (index != GetTabIndex())
        throw NotSupportedException();
}

PointF Element::GetLocation() const
{
    return PointF{};
}

RectF Element::GetClientRectangle() const
{
    return RectF{};
}

void Element::SetClientRectangle(const RectF&)
{
    throw NotSupportedException("Can't set ClientRectangle on an Element.");
}

// The null check comes first, so a null painter throws even for an element that isn't visible.
void Element::PaintIfVisible(Painter* painter)
{
    CheckNotNull(painter);
    if (IsVisible())
        Paint(painter);
}

void Element::MoveChild(Element* child, Element* behind, bool)
{
    CheckNotNull(child);
    CheckNotNull(behind);
}

bool Element::SelectChild(Element* child)
{
    CheckNotNull(child);
    return false;
}

bool Element::HasFlag(std::uint32_t) const
{
    return false;
}

// Clearing a flag is accepted, because no flag is ever set here; only setting one fails.
void Element::SetFlag(std::uint32_t, bool on)
{
    if (on)
        throw NotSupportedException("Can't set Style on an Element.");
}

bool Element::FocusFirstTabStop()
{
    return FocusFirst(true);
}

// Offers focus to the children in tab order until one accepts it. Returns false without trying
// when the element lacks TabCycle or has no children.
bool Element::FocusFirst(bool tabStopsOnly)
{
    if (!HasFlag(TabCycle) || GetChildCount() == 0)
        return false;
    for (Element* child : GetTabOrder(tabStopsOnly).children)
        if (SelectChild(child))
            return true;
    return false;
}

bool Element::CycleFocus(bool forward, bool tabStopsOnly)
{
    if (!HasFlag(TabCycle) || GetChildCount() == 0)
        return false;
    const TabOrder order = GetTabOrder(tabStopsOnly);
    const std::size_t count = order.children.size();
    // Tries every child but the one at the current position, wrapping around. With 4 children and
    // position 1, forward visits 2, 3, 0 and backward visits 0, 3, 2.
    for (std::size_t i = 1; i < count; ++i)
    {
        const std::size_t step = forward ? i : count - i;
        if (SelectChild(order.children[(step + order.position) % count]))
            return true;
    }
    return false;
}

Element* Element::HitTest(const PointI&, std::uint32_t, std::int32_t)
{
    return nullptr;
}

bool Element::AddEventHandler(std::string_view, EventHandlerHolder*)
{
    return false;
}

AnimatableProperty* Element::GetAnimatableProperty(std::string_view)
{
    return nullptr;
}

void Element::PageOut() {}

void Element::ReadChildAttributes(Element*, ElementXmlContext&) {}

void Element::SetLocation(const PointF&)
{
    throw NotSupportedException("Can't set Location on an Element.");
}

void Element::InsertChild(Element*)
{
    throw NotSupportedException();
}

void Element::RemoveChildInternal(std::size_t)
{
    throw NotSupportedException();
}

void Element::SetParentInternal(Element*)
{
    throw NotSupportedException();
}

void Element::OnUpdate() {}

void Element::Paint(Painter* painter)
{
    CheckNotNull(painter);
}

void Element::OnEnter(EventArgs&) {}
void Element::OnGotFocus(EventArgs&) {}
void Element::OnPreviewKeyDown(KeyPressEventArgs&) {}
void Element::OnKeyDown(KeyPressEventArgs&) {}
void Element::OnTextInput(TextInputEventArgs&) {}
void Element::OnKeyUp(KeyEventArgs&) {}
void Element::OnLeave(EventArgs&) {}
void Element::OnLostFocus(EventArgs&) {}
void Element::OnCancel(HandledEventArgs&) {}
void Element::OnClick(MouseButtonEventArgs&) {}
void Element::OnMultiClick(MouseClickEventArgs&) {}
void Element::OnMouseDown(MouseButtonEventArgs&) {}
void Element::OnMouseEnter(EventArgs&) {}
void Element::OnMouseHover(HandledEventArgs&) {}
void Element::OnMouseLeave(EventArgs&) {}
void Element::OnMouseMove(MouseMotionEventArgs&) {}
void Element::OnMouseUp(MouseButtonEventArgs&) {}
void Element::OnMouseWheel(MouseWheelEventArgs&) {}
void Element::OnDragDrop(DragEventArgs&) {}
void Element::OnFlagChange(EventArgs&) {}
void Element::OnParentChanged(EventArgs&) {}

Element* Element::GetClickTarget()
{
    return this;
}

Element* Element::GetZOrderChild(std::size_t index)
{
    return GetChild(index);
}

std::size_t Element::GetZOrderCount() const
{
    return GetChildCount();
}

bool Element::IsHeightAuto() const
{
    return m_heightAuto;
}

float Element::GetHeight() const
{
    return m_height;
}

void Element::OnPaddingChanged() {}

// The children's extent is the base; a dimension sized automatically also grows to hold the
// element's own content. Content isn't measured when both dimensions are fixed, since Measure
// replaces the result by the fixed values.
SizeF Element::MeasureOverride(const SizeF& available)
{
    SizeF size = MeasureChildren(available);
    const bool heightAuto = IsHeightAuto();
    if (m_widthAuto || heightAuto)
    {
        const SizeF content = MeasureContent(available);
        if (m_widthAuto)
            size.width = std::max(size.width, content.width);
        if (heightAuto)
            size.height = std::max(size.height, content.height);
    }
    return size;
}

SizeF Element::ArrangeOverride(const SizeF& finalSize)
{
    ArrangeChildren(finalSize, PointF{});
    return finalSize;
}

bool Element::MeasuresLogicalChildren() const
{
    return false;
}

SizeF Element::MeasureContent(const SizeF&)
{
    return SizeF{};
}

// Splits the rectangle into a location and a client area that starts at zero: 10 to 60 across and
// 20 to 50 down give location (10, 20) and a client area of 50 by 30.
void Element::SetBounds(const RectF& rectangle)
{
    SetLocation(PointF{rectangle.left, rectangle.top});
    SetClientRectangle(RectF{0.0f, NonNegative(rectangle.right - rectangle.left), 0.0f,
                             NonNegative(rectangle.bottom - rectangle.top)});
}

std::u16string Element::GetDebugText() const
{
    return {};
}

// ---- Tree operations ----

void Element::AddChild(Element* container, Element* child)
{
    CheckNotNull(container);
    CheckNotNull(child);
    // These checks keep the tree free of cycles, on which every walk towards the root would run
    // forever. They come before any change, so a refused call leaves both trees as they were.
    if (child == container)
        throw std::invalid_argument("child: An object cannot be a child of itself.");
    if (container->HasAncestor(child))
        throw std::invalid_argument("child: Ancestors can't be children.");
    Element* previous = child->GetParentElement();
    if (previous == container)
        throw std::invalid_argument("child: Already a child.");
    // Looked up before anything changes: if the old parent doesn't list the child, IndexOf throws
    // here with nothing to undo.
    const std::size_t previousIndex = previous ? IndexOf(child, previous) : 0;
    // The tree it leaves must drop it from its focus and hover chains, wherever it goes.
    GuiManager* leftManager =
        child->IsUnderMouse() || child->HasFocusWithin() ? child->GetManager() : nullptr;

    // The link changes first and the lists follow, so a child that refuses a parent throws before
    // either list is touched. Each later failure has to put the link back.
    child->SetParentInternal(container);
    if (previous)
    {
        try
        {
            previous->RemoveChildInternal(previousIndex);
        }
        catch (...)
        {
            child->SetParentInternal(previous);
            throw;
        }
    }
    try
    {
        container->InsertChild(child);
    }
    catch (...)
    {
        // The link goes back before the child re-enters its old list, because inserting selects
        // the child, which checks that it belongs to the list's owner.
        child->SetParentInternal(previous);
        if (previous)
        {
            try
            {
                previous->InsertChild(child);
            }
            catch (...)
            {
                // Neither list holds it now: a parent link would point at a list without it.
                child->SetParentInternal(nullptr);
            }
        }
        throw;
    }

    // Invalidated only after the move has succeeded, though the manager was fetched before it,
    // while the child could still reach its old tree.
    if (leftManager)
    {
        leftManager->InvalidateFocus();
        leftManager->InvalidateHover();
    }
    // A new child may lie under the pointer, so hover is always rechecked in an attached tree;
    // focus is rechecked only if the container itself holds it.
    if (container->IsAttached())
    {
        GuiManager* manager = container->GetManager();
        manager->InvalidateHover();
        if (container->IsFocused())
            manager->InvalidateFocus();
    }
    EventArgs args;
    child->OnParentChanged(args);
}

void Element::RemoveChildAt(Element* container, std::size_t index)
{
    CheckNotNull(container);
    Element* child = container->GetChild(index);
    // Both questions are answered by walking up to the root, so they must be asked before the
    // parent link is cut.
    const bool underMouse = child->IsUnderMouse();
    const bool focusWithin = child->HasFocusWithin();
    child->SetParentInternal(nullptr);
    try
    {
        container->RemoveChildInternal(index);
    }
    catch (...)
    {
        child->SetParentInternal(container);
        throw;
    }
    if (underMouse || focusWithin)
    {
        // The container is asked for the manager, as the child no longer has a parent. It is
        // attached, or neither flag above could be true.
        GuiManager* manager = container->GetManager();
        manager->InvalidateFocus();
        manager->InvalidateHover();
    }
    EventArgs args;
    child->OnParentChanged(args);
}

void Element::RemoveChild(Element* container, Element* child)
{
    RemoveChildAt(container, IndexOf(child, container));
}

// Takes a half-built element out of its parent's list, so the parent doesn't keep a pointer to it.
// A parent that the collector has itself abandoned is left alone.
void Element::OnConstructionFailed()
{
    Element* parent = GetParentElement();
    if (parent != nullptr && !GC::IsAbandoned(parent))
        RemoveChild(parent, this);
}

void Element::RemoveAllChildren(Element* container)
{
    CheckNotNull(container);
    // Works from the back, so the remaining children keep their indexes. The count is read again
    // each time, because OnParentChanged runs between removals and may change the list.
    while (const std::size_t count = container->GetChildCount())
        RemoveChildAt(container, IndexOf(container->GetChild(count - 1), container));
}

// A linear search by pointer; a child that isn't in the list is an error, not a special index.
std::size_t Element::IndexOf(const Element* child, const Element* container)
{
    CheckNotNull(child);
    CheckNotNull(container);
    const std::size_t count = container->GetChildCount();
    for (std::size_t i = 0; i < count; ++i)
        if (container->GetChild(i) == child)
            return i;
    throw std::invalid_argument("child: Not a child.");
}

std::size_t Element::GetActiveIndex(const Element* container)
{
    CheckNotNull(container);
    const Element* active = container->GetActiveChild();
    if (active == nullptr)
        throw InvalidOperationException("No active control.");
    return IndexOf(active, container);
}

// Selects from the root downwards: the container is focused within its own parent before it
// selects the child. If an ancestor refuses, the result is false and the child isn't selected, but
// selections already made further up stay.
bool Element::FocusChild(Element* container, Element* child)
{
    CheckNotNull(container);
    CheckNotNull(child);
    if (child->GetParentElement() != container)
        throw std::invalid_argument("child: Not a child.");
    if (Element* parent = container->GetParentElement())
        if (!FocusChild(parent, container))
            return false;
    return container->SelectChild(child);
}

bool Element::HasAncestor(const Element* candidate) const
{
    CheckNotNull(candidate);
    for (const Element* parent = GetParentElement(); parent != nullptr; parent = parent->GetParentElement())
        if (parent == candidate)
            return true;
    return false;
}

bool Element::IsChildOf(const Element* candidate) const
{
    return candidate != nullptr && GetParentElement() == candidate;
}

// An element without a parent can't be focused this way, since focus is granted by a parent
// selecting its child.
bool Element::Focus()
{
    Element* parent = GetParentElement();
    return parent != nullptr && FocusChild(parent, this);
}

bool Element::IsFocused() const
{
    return IsAttached() && GetManager()->GetFocusedElement() == this;
}

// True for the focused element and for each of its ancestors. Detached elements are ruled out
// first, because GetManager would throw for them.
bool Element::HasFocusWithin() const
{
    if (!IsAttached())
        return false;
    const Element* focused = GetManager()->GetFocusedElement();
    return focused == this || (focused != nullptr && focused->HasAncestor(this));
}

bool Element::IsUnderMouse() const
{
    if (!IsAttached())
        return false;
    const Element* hovered = GetManager()->GetHoveredElement();
    return hovered == this || (hovered != nullptr && hovered->HasAncestor(this));
}

// Lists the children by tab index and finds the active one's position among them, which CycleFocus
// steps from.
Element::TabOrder Element::GetTabOrder(bool tabStopsOnly)
{
    TabOrder order;
    const std::size_t count = GetChildCount();
    if (count == 0)
        return order;
    Element* current = GetActiveChild();
    bool currentKept = false;
    order.children.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        Element* child = GetChild(i);
        if (tabStopsOnly && !(child->HasFlag(TabStop) && child->IsVisible()))
            continue;
        order.children.push_back(child);
        currentKept = currentKept || child == current;
    }
    // The active child is kept even if it isn't a tab stop or isn't visible; without it, cycling
    // would lose its starting point.
    if (tabStopsOnly && current != nullptr && !currentKept)
        order.children.push_back(current);
    // The sort must be stable so that children with equal indexes keep their list order: indexes
    // 2, 0, 0 for A, B, C give B, C, A. An active child appended above comes after its equals.
    std::stable_sort(order.children.begin(), order.children.end(),
                     [](const Element* a, const Element* b) { return a->GetTabIndex() < b->GetTabIndex(); });
    if (current != nullptr)
    {
        const auto found = std::find(order.children.begin(), order.children.end(), current);
        order.position =
            found == order.children.end() ? 0 : static_cast<std::size_t>(found - order.children.begin());
    }
    return order;
}

// ---- Coordinates ----

PointF Element::ClientToScreen(const PointF& point) const
{
    const Element* parent = GetParentElement();
    const PointF inParent = parent ? parent->ClientToScreen(point) : point;
    const PointF location = GetLocation();
    const RectF client = GetClientRectangle();
    return PointF{inParent.x + location.x - client.left, inParent.y + location.y - client.top};
}

// Reverses ClientToScreen by summing the offsets of this element and all its ancestors and
// subtracting the sum. Subtracting the client origin allows for a scrolled or shifted client area.
PointF Element::ScreenToClient(const PointF& point) const
{
    PointF offset;
    for (const Element* element = this; element != nullptr; element = element->GetParentElement())
    {
        const PointF location = element->GetLocation();
        const RectF client = element->GetClientRectangle();
        offset.x += location.x - client.left;
        offset.y += location.y - client.top;
    }
    return PointF{point.x - offset.x, point.y - offset.y};
}

PointI Element::ScreenToClient(const PointI& point) const
{
    const PointF client = ScreenToClient(PointF{static_cast<float>(point.x), static_cast<float>(point.y)});
    return PointI{Truncate(client.x), Truncate(client.y)};
}

RectF Element::ClientRectToScreen(const RectF& rectangle) const
{
    const PointF corner = ClientToScreen(PointF{rectangle.left, rectangle.top});
    return RectF{corner.x, corner.x + NonNegative(rectangle.right - rectangle.left), corner.y,
                 corner.y + NonNegative(rectangle.bottom - rectangle.top)};
}

void Element::SetClientSize(float width, float height)
{
    const RectF client = GetClientRectangle();
    SetClientRectangle(
        RectF{client.left, client.left + NonNegative(width), client.top, client.top + NonNegative(height)});
}

void Element::SetClientSize(std::int32_t width, std::int32_t height)
{
    SetClientSize(static_cast<float>(width), static_cast<float>(height));
}

void Element::SetLocation(const PointI& location)
{
    SetLocation(PointF{static_cast<float>(location.x), static_cast<float>(location.y)});
}

// ---- Derived queries ----

bool Element::IsVisible() const
{
    return IsShown() && GetClientWidth() > 0.0f && GetClientHeight() > 0.0f;
}

bool Element::IsShown() const
{
    return m_visibility == Visibility::Visible && !HasFlag(Hidden);
}

float Element::GetClientWidth() const
{
    const RectF client = GetClientRectangle();
    return NonNegative(client.right - client.left);
}

float Element::GetClientHeight() const
{
    const RectF client = GetClientRectangle();
    return NonNegative(client.bottom - client.top);
}

std::int32_t Element::GetClientLeft() const
{
    return Truncate(GetClientRectangle().left);
}

std::int32_t Element::GetClientTop() const
{
    return Truncate(GetClientRectangle().top);
}

std::int32_t Element::GetClientRight() const
{
    return Truncate(GetClientRectangle().right);
}

std::int32_t Element::GetClientBottom() const
{
    return Truncate(GetClientRectangle().bottom);
}

std::int32_t Element::GetRight() const
{
    // Both parts are truncated before they are added: location 10.6 and width 20.6 give 30, not
    // 31.
    return Truncate(GetLocation().x) + Truncate(GetClientWidth());
}

std::int32_t Element::GetDepth() const
{
    // Counts the element itself, so a root has depth 1.
    std::int32_t depth = 1;
    for (const Element* parent = GetParentElement(); parent != nullptr; parent = parent->GetParentElement())
        ++depth;
    return depth;
}

// ---- Layout ----

void Element::Measure(const SizeF& available)
{
    const bool collapsed = m_visibility == Visibility::Collapsed;
    if (m_measureValid && available == m_lastAvailableSize)
        return;
    m_lastAvailableSize = available;
    const SizeF offered = collapsed ? SizeF{} : available;

    const float marginWidth = m_margin.Horizontal();
    const float marginHeight = m_margin.Vertical();
    const bool heightAuto = IsHeightAuto();
    // The maximum limits only an automatic dimension; a fixed one replaces it. Fixed sizes include
    // the margin, so width 100 with margins of 10 on both sides leaves 80 for MeasureOverride.
    SizeF constraint{std::min(offered.width, m_maxSize.width), std::min(offered.height, m_maxSize.height)};
    if (!m_widthAuto)
        constraint.width = m_width;
    if (!heightAuto)
        constraint.height = GetHeight();

    const SizeF wanted = MeasureOverride(Minus(constraint, marginWidth, marginHeight));

    SizeF desired{wanted.width + marginWidth, wanted.height + marginHeight};
    // The minimum is applied last and wins over a smaller maximum: minimum 50 and maximum 30 give
    // 50. A fixed size then overrides both.
    desired.width = std::max(std::min(desired.width, m_maxSize.width), m_minSize.width);
    desired.height = std::max(std::min(desired.height, m_maxSize.height), m_minSize.height);
    if (!m_widthAuto)
        desired.width = m_width;
    if (!heightAuto)
        desired.height = GetHeight();
    // A collapsed element is still measured, with no space offered, but takes no room whatever its
    // override, minimum or fixed size says.
    if (collapsed)
        desired = SizeF{};
    // Arrange skips work when its slot is unchanged, so a new desired size has to invalidate it
    // here; otherwise the element would keep its old size in the same slot.
    if (!(desired == m_desiredSize))
    {
        m_desiredSize = desired;
        InvalidateArrange();
    }
    m_measureValid = true;
}

// Places the element in the slot its parent gives it, using the desired size from Measure, so
// Measure has to come first. It also needs a tree with a manager, as GetManager throws otherwise.
void Element::Arrange(const RectF& rectangle)
{
    RectF slot = rectangle;
    if (m_visibility == Visibility::Collapsed)
        slot = RectF{rectangle.left, rectangle.left, rectangle.top, rectangle.top};
    else if (!slot.IsEmpty())
    {
        slot = RectF{slot.left + m_margin.left, slot.right - m_margin.right, slot.top + m_margin.top,
                     slot.bottom - m_margin.bottom};
        // Margins wider than the slot leave it empty instead of inverted: 0 to 10 with margins of
        // 6 gives left 6 and right 4, and right is then raised to 6.
        if (slot.right < slot.left)
            slot.right = slot.left;
        if (slot.bottom < slot.top)
            slot.bottom = slot.top;
    }
    if (m_arrangeValid && SameLayoutRectangle(slot, m_lastArrangeRectangle))
        return;
    m_lastArrangeRectangle = slot;

    SizeF size{NonNegative(slot.right - slot.left), NonNegative(slot.bottom - slot.top)};
    const bool empty = slot.IsEmpty();
    if (!empty)
    {
        // The slot has already lost its margins, so they come off the desired size as well. In a
        // rectangle from 0 to 100 with margins of 5 and desired width 60, the slot runs from 5 to
        // 95 and an unstretched element gets 50; centred, it starts at 25.
        const SizeF content = Minus(m_desiredSize, m_margin.Horizontal(), m_margin.Vertical());
        if (!m_hStretch)
            size.width = std::min(size.width, content.width);
        if (!m_vStretch)
            size.height = std::min(size.height, content.height);
    }
    size = ArrangeOverride(size);
    // The minimum is applied after the override and may exceed the slot, in which case the element
    // sticks out on the side its alignment leaves open.
    size.width = std::max(size.width, m_minSize.width);
    size.height = std::max(size.height, m_minSize.height);
    // ArrangeOverride has run even for an empty slot, so children get their turn too, but the
    // minimum size must not give the element an extent again.
    if (empty)
        size = SizeF{};

    float x = 0.0f;
    switch (m_hAlign)
    {
    case HAlign::Left:
        x = slot.left;
        break;
    case HAlign::HCenter:
        x = (slot.left + slot.right - size.width) * 0.5f;
        break;
    case HAlign::Right:
        x = slot.right - size.width;
        break;
    default:
        throw NotSupportedException("Unsupported alignment.");
    }
    float y = 0.0f;
    switch (m_vAlign)
    {
    case VAlign::Top:
        y = slot.top;
        break;
    case VAlign::VCenter:
        y = (slot.top + slot.bottom - size.height) * 0.5f;
        break;
    case VAlign::Bottom:
        y = slot.bottom - size.height;
        break;
    default:
        throw NotSupportedException("Unsupported alignment.");
    }

    // The manager is asked before the arrangement counts as done, so that an element arranged
    // outside a tree is arranged again once it is in one.
    GuiManager* manager = GetManager();
    // Set before SetBounds, so that an invalidation raised while the bounds change isn't
    // overwritten.
    m_arrangeValid = true;
    SetBounds(manager->SnapRectangleToPixels(RectF{x, x + size.width, y, y + size.height}));
}

void Element::ArrangeAt(float x, float y, float width, float height)
{
    Arrange(RectF{x, x + NonNegative(width), y, y + NonNegative(height)});
}

void Element::ArrangeAt(const PointF& location, const SizeF& size)
{
    ArrangeAt(location.x, location.y, size.width, size.height);
}

// Returns the extent that holds all measured children, padding included. Children without both a
// width and a height don't count, so if none has them the result is zero, without padding.
SizeF Element::MeasureChildren(const SizeF& available)
{
    const float paddingWidth = m_padding.Horizontal();
    const float paddingHeight = m_padding.Vertical();
    const SizeF inner = Minus(available, paddingWidth, paddingHeight);
    SizeF result;
    const bool logical = MeasuresLogicalChildren();
    const std::size_t count = logical ? GetChildCount() : GetZOrderCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        Element* child = logical ? GetChild(i) : GetZOrderChild(i);
        if (child->m_visibility == Visibility::Collapsed)
            continue;
        // A child is offered what remains beyond its position. With 100 inside, x 20 and padding
        // of 10 in total, it is offered 80; if it wants 30, the parent needs 60. A negative
        // position counts as 0.
        const float x = child->m_x > 0.0f ? child->m_x : 0.0f;
        const float y = child->m_y > 0.0f ? child->m_y : 0.0f;
        child->Measure(SizeF{NonNegative(inner.width - x), NonNegative(inner.height - y)});
        const SizeF& desired = child->m_desiredSize;
        if (desired.width > 0.0f && desired.height > 0.0f)
        {
            result.width = std::max(result.width, desired.width + x + paddingWidth);
            result.height = std::max(result.height, desired.height + y + paddingHeight);
        }
    }
    return result;
}

void Element::ArrangeChildren(const SizeF& finalSize, const PointF& origin)
{
    const SizeF inner = Minus(finalSize, m_padding.Horizontal(), m_padding.Vertical());
    const std::size_t count = GetZOrderCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        Element* child = GetZOrderChild(i);
        if (child->m_visibility == Visibility::Collapsed)
            continue;
        const float width = NonNegative(inner.width - (child->m_x > 0.0f ? child->m_x : 0.0f));
        const float height = NonNegative(inner.height - (child->m_y > 0.0f ? child->m_y : 0.0f));
        // The position is used with its sign here: a child at -20 starts 20 before the padding
        // edge, yet its slot keeps the full inner width.
        const float left = m_padding.left + child->m_x + origin.x;
        const float top = m_padding.top + child->m_y + origin.y;
        child->Arrange(RectF{left, left + width, top, top + height});
    }
}

void Element::InvalidateMeasure()
{
    // Stops at the first element that is already invalid, taking its ancestors to have been
    // invalidated with it. A child that layout skips can stay invalid under a valid parent, so
    // code that changes such a child has to invalidate the parent itself.
    for (Element* element = this; element != nullptr && element->m_measureValid;
         element = element->GetParentElement())
        element->m_measureValid = false;
}

void Element::InvalidateArrange()
{
    // Follows the same rule as InvalidateMeasure, but on its own flag: either pass can be stale
    // while the other is valid.
    for (Element* element = this; element != nullptr && element->m_arrangeValid;
         element = element->GetParentElement())
        element->m_arrangeValid = false;
}

void Element::InvalidateLayout()
{
    InvalidateMeasure();
    InvalidateArrange();
    // Moving or resizing elements can change what lies under the pointer and what can hold focus,
    // so the manager rechecks both; a detached element has no manager to tell.
    if (IsAttached())
    {
        GuiManager* manager = GetManager();
        manager->InvalidateFocus();
        manager->InvalidateHover();
    }
}

void Element::SetWidth(float width)
{
    // The same number still counts as a change while the width is automatic, because the call also
    // has to make it fixed.
    if (width == m_width && !m_widthAuto)
        return;
    m_width = width;
    m_widthAuto = false;
    // Arranging is not invalidated here; Measure does that if the desired size really changes.
    InvalidateMeasure();
}

void Element::SetWidthAuto()
{
    if (m_widthAuto)
        return;
    m_widthAuto = true;
    InvalidateMeasure();
}

void Element::SetHeight(float height)
{
    if (height == m_height && !m_heightAuto)
        return;
    m_height = height;
    m_heightAuto = false;
    InvalidateMeasure();
}

void Element::SetHeightAuto()
{
    if (m_heightAuto)
        return;
    m_heightAuto = true;
    InvalidateMeasure();
}

void Element::SetSizeAuto()
{
    SetWidthAuto();
    SetHeightAuto();
}

void Element::SetSize(const SizeF& size)
{
    SetWidth(size.width);
    SetHeight(size.height);
}

void Element::SetMinWidth(float width)
{
    SetMinSize(SizeF{width, m_minSize.height});
}

void Element::SetMinHeight(float height)
{
    SetMinSize(SizeF{m_minSize.width, height});
}

void Element::SetMaxWidth(float width)
{
    SetMaxSize(SizeF{width, m_maxSize.height});
}

void Element::SetMaxHeight(float height)
{
    SetMaxSize(SizeF{m_maxSize.width, height});
}

void Element::SetMinSize(const SizeF& size)
{
    if (size == m_minSize)
        return;
    m_minSize = size;
    InvalidateMeasure();
}

void Element::SetMaxSize(const SizeF& size)
{
    if (size == m_maxSize)
        return;
    m_maxSize = size;
    InvalidateMeasure();
}

void Element::SetMargin(const Thickness& margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    // Arrange is invalidated as well, because swapping the left and right margins moves the
    // element while its desired size stays the same.
    InvalidateMeasure();
    InvalidateArrange();
}

void Element::SetPadding(const Thickness& padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    InvalidateMeasure();
    InvalidateArrange();
    // Called last, so an override sees the new padding with the layout already marked stale.
    OnPaddingChanged();
}

void Element::SetHAlign(HAlign align)
{
    if (align == m_hAlign)
        return;
    m_hAlign = align;
    // Alignment only decides where the measured size sits within the slot, so the measure stays
    // valid.
    InvalidateArrange();
}

void Element::SetVAlign(VAlign align)
{
    if (align == m_vAlign)
        return;
    m_vAlign = align;
    InvalidateArrange();
}

void Element::SetHStretch(bool stretch)
{
    if (stretch == m_hStretch)
        return;
    m_hStretch = stretch;
    InvalidateArrange();
}

void Element::SetVStretch(bool stretch)
{
    if (stretch == m_vStretch)
        return;
    m_vStretch = stretch;
    InvalidateArrange();
}

void Element::SetStretch(bool stretch)
{
    SetHStretch(stretch);
    SetVStretch(stretch);
}

void Element::SetPosition(const PointF& position)
{
    // Recorded even if neither coordinate changes, so an explicit position of (0, 0) differs from
    // one never set, and ClearPosition can tell them apart.
    m_positionSet = true;
    if (position.x != m_x)
    {
        m_x = position.x;
        OnPositionChanged();
    }
    if (position.y != m_y)
    {
        m_y = position.y;
        OnPositionChanged();
    }
}

void Element::ClearPosition()
{
    if (!m_positionSet)
        return;
    m_positionSet = false;
    m_x = 0.0f;
    m_y = 0.0f;
    OnPositionChanged();
}

void Element::SetVisibility(Visibility visibility)
{
    if (visibility == m_visibility)
        return;
    m_visibility = visibility;
    InvalidateMeasure();
    InvalidateArrange();
    // The parent is invalidated directly because a collapsed child is skipped by its parent's
    // layout and may still be invalid itself. The walk above would then stop at the child, and the
    // parent would never make room for it.
    if (Element* parent = GetParentElement())
    {
        parent->InvalidateMeasure();
        parent->InvalidateArrange();
    }
}

void Element::OnPositionChanged()
{
    // The parent has to measure again, as a child's position affects both the space offered to it
    // and the parent's extent. The child's own measure stays valid and is redone only if it is
    // offered a different size.
    if (Element* parent = GetParentElement())
        parent->InvalidateMeasure();
    InvalidateArrange();
}

} // namespace Corvanth
