/*
 * Keeps a list of child elements in painting order and routes selection, hit tests, painting and
 * updates through it. Painting and updating walk the z-order forwards, the hit test walks it
 * backwards, so what is drawn last is found first. InsertChild and RemoveChildInternal keep
 * m_activeChild in step with the list, and selection may itself reorder the list, so an index
 * taken before a selection can be stale after it.
 */
#include "gui/ContainerControl.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Corvanth
{

ContainerControl::ContainerControl()
{
    SetFlag(AcceptsFocus | TabCycle, true);
}

ContainerControl::ContainerControl(ContainerControl* parent) : ContainerControl()
{
    // The delegated constructor has already set AcceptsFocus, without which SelectChild would
    // refuse this control as the parent's active child.
    AddChild(parent, this);
}

void ContainerControl::CheckChild(const Element* element, const char* argumentName) const
{
    if (element == nullptr)
        ThrowNullPointerException("##variable");
    if (element->GetParentElement() != this)
        throw std::invalid_argument(std::string(argumentName) + ": Not a child.");
}

Element* ContainerControl::GetChild(std::size_t index)
{
    if (index >= m_children.size())
        throw ArgumentOutOfRangeException("index: Out of range.");
    return m_children[index];
}

const Element* ContainerControl::GetChild(std::size_t index) const
{
    return const_cast<ContainerControl*>(this)->GetChild(index);
}

std::size_t ContainerControl::GetChildCount() const
{
    return m_children.size();
}

std::string_view ContainerControl::GetTypeName() const
{
    return "ContainerControl";
}

void ContainerControl::SetActiveChild(Element* child)
{
    if (child != nullptr)
        CheckChild(child, "child");
    // Unlike SelectChild, this neither asks for AcceptsFocus nor changes the z-order.
    m_activeChild = child;
    // The focus and hover chains follow from the next recomputation, not from here.
    if (HasFocusWithin())
        GetManager()->InvalidateFocus();
    if (IsUnderMouse())
        GetManager()->InvalidateHover();
}

void ContainerControl::MoveChild(Element* child, Element* behind, bool always)
{
    if (child == nullptr || behind == nullptr)
        ThrowNullPointerException("##variable");
    CheckChild(child, "child");
    CheckChild(behind, "behind");
    // With [A, B, C, D], moving D behind B erases index 3 and inserts at 1, giving [A, D, B, C].
    // With always, moving A to C's index 2 gives [B, C, A, D]. The insert position stays valid
    // after the erase, because behindAt is at most the old last index, which is then the end of
    // the list.
    const auto childAt = std::find(m_children.begin(), m_children.end(), child) - m_children.begin();
    const auto behindAt = std::find(m_children.begin(), m_children.end(), behind) - m_children.begin();
    if (childAt == behindAt || (childAt < behindAt && !always))
        return;
    m_children.erase(m_children.begin() + childAt);
    m_children.insert(m_children.begin() + behindAt, child);
}

bool ContainerControl::SelectChild(Element* child)
{
    CheckChild(child, "child");
    // Tested before the flag, so the active child still counts as selected after losing
    // AcceptsFocus.
    if (child == m_activeChild)
        return true;
    if (!child->HasFlag(AcceptsFocus))
        return false;
    if (HasFlag(RaiseOnSelect) && child->HasFlag(AcceptsZChange))
        BringChildToFront(child);
    SetActiveChild(child);
    return true;
}

Element* ContainerControl::HitTest(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    // A point outside the container never reaches its children.
    Element* hit = HitTestSelf(point, state, mode);
    if (hit == nullptr)
        return nullptr;
    if (Element* child = HitTestChildren(point, state, mode))
        hit = child;
    // Children have had their chance by now; a container that only lends its area to them does not
    // count as a hit itself.
    if (hit == this && HasFlag(PickChildrenOnly))
        return nullptr;
    return hit;
}

void ContainerControl::InsertChild(Element* child)
{
    // The child must be in the list before it is selected, since BringChildToFront erases it from
    // there. Its parent must already be this container too, or SelectChild throws.
    m_children.push_back(child);
    if (m_activeChild == nullptr)
        SelectChild(child);
    OnChildAdded(child);
}

void ContainerControl::RemoveChildInternal(std::size_t index)
{
    Element* child = GetChild(index);
    // Runs while the child is still in the list and may still be the active one.
    OnChildRemoved(child);
    if (child == m_activeChild)
    {
        // Selecting another child may have brought it to the front.
        if (CycleFocus(true, false))
            index = IndexOf(child, this);
        else
            SetActiveChild(nullptr);
    }
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
}

void ContainerControl::OnUpdate()
{
    Control::OnUpdate();
    const std::size_t count = GetZOrderCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        Element* child = GetZOrderChild(i);
        // A child that is skipped here also keeps the update from its own children, which get it
        // from the child's OnUpdate.
        if (child->GetVisibility() == Visibility::Visible && !child->HasFlag(Hidden))
            child->OnUpdate();
    }
}

void ContainerControl::PaintChildren(Painter* painter)
{
    const std::size_t count = GetZOrderCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (painter == nullptr)
            ThrowNullPointerException("##variable");
        // Read once per child, so the push and the pop match even if painting the child changes
        // the flag.
        const bool clip = HasFlag(ClipChildren);
        if (clip)
            painter->PushChildClip();
        GetZOrderChild(i)->PaintIfVisible(painter);
        if (clip)
            painter->PopChildClip();
    }
}

void ContainerControl::BringChildToFront(Element* child)
{
    CheckChild(child, "child");
    if (!HasFlag(RaiseOnSelect))
        return;
    m_children.erase(std::find(m_children.begin(), m_children.end(), child));
    m_children.push_back(child);
}

Element* ContainerControl::HitTestChildren(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    const std::size_t count = GetZOrderCount();
    if (count == 0)
        return nullptr;
    // A modal child filters only while it is active or frontmost. In [A, M, B] with M modal and A
    // active, all three are asked; once M is active, a point over B alone finds no child, and
    // HitTest falls back to the container.
    const bool modalOnly = (m_activeChild != nullptr && m_activeChild->HasFlag(Modal)) ||
                           GetZOrderChild(count - 1)->HasFlag(Modal);
    // The index is unsigned, so it is tested before it is decremented: a count of 3 visits 2, 1, 0
    // and stops.
    for (std::size_t i = count; i-- > 0;)
    {
        if (modalOnly && !GetZOrderChild(i)->HasFlag(Modal))
            continue;
        if (Element* hit = HitTestChild(point, state, i, mode))
            return hit;
    }
    return nullptr;
}

Element* ContainerControl::HitTestChild(const PointI& point, std::uint32_t state, std::size_t index,
                                        std::int32_t mode)
{
    const RectF client = GetClientRectangle();
    Element* child = GetZOrderChild(index);
    const PointF location = child->GetLocation();
    // Adding the client origin undoes the scroll offset used in painting. For point (30, 20), a
    // client origin of (0, 10) and a child at (25, 5), the child is asked about (5, 25).
    const PointI inChild{
        point.x + static_cast<std::int32_t>(client.left) - static_cast<std::int32_t>(location.x),
        point.y + static_cast<std::int32_t>(client.top) - static_cast<std::int32_t>(location.y)};
    return child->HitTest(inChild, state, mode);
}

Element* ContainerControl::HitTestSelf(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    return Control::HitTest(point, state, mode);
}

void ContainerControl::OnChildAdded(Element* child)
{
    InvalidateMeasure();
    InvalidateArrange();
    // The child is invalidated as well, as its earlier layout came from outside this container.
    child->InvalidateMeasure();
    child->InvalidateArrange();
}

void ContainerControl::OnChildRemoved(Element*)
{
    InvalidateMeasure();
    InvalidateArrange();
}

void ContainerControl::Trace()
{
    Control::Trace();
    GC::AddRoot(m_activeChild);
    for (Element* child : m_children)
        GC::AddRoot(child);
}

} // namespace Corvanth
