/*
 * Turns the child list into a painting order, m_zOrder, and uses it for measuring, arranging and
 * focus. A change to the children or to the active group marks the order stale, and the next
 * reader rebuilds it through UpdateZOrder, which also collects the window groups and settles the
 * active one. Measuring and arranging then reach only windows in that order, and focus leaves a
 * window that has dropped out of it. A press on the switch button changes the active group and so
 * starts the same round again.
 */
#include "gui/Desktop.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/GuiManager.h"
#include "gui/IconHolder.h"
#include "gui/Painter.h"
#include "gui/Placeable.h"
#include "gui/QuickAccessItem.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

namespace
{

constexpr float kSwitchSize = 25.0f;
constexpr float kSwitchIconCentre = 12.0f;
constexpr const char* kSwitchIcon = "icons:stat-damage@4x.png";

// Runs in the constructor's initializer list, so a null manager throws before the constructor body
// creates the switch button, which asks the desktop for its manager.
GuiManager* RequireManager(GuiManager* manager)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    return manager;
}

bool IsMaximizedForm(Element* element)
{
    const auto* form = dynamic_cast<const MaximizableForm*>(element);
    return form != nullptr && form->IsMaximized();
}

// Compares pointers, not contents. UpdateZOrder may ask for a null group: the answer is no,
// because null groups are never put into its list.
template <typename T>
bool Contains(const std::vector<T*>& list, const T* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Half away from zero, as the screen's pixels are counted.
float SnapToPixels(float value, float scale, float inverseScale)
{
    // With scale 1.5, 3 becomes 4.5, rounds to 5 and comes back as about 3.33; -3 becomes -4.5 and
    // rounds to -5, so both signs move alike.
    const float device = value * scale;
    const float rounded = device > 0.0f ? std::floor(device + 0.5f) : std::ceil(device - 0.5f);
    return static_cast<float>(static_cast<std::int32_t>(rounded)) * inverseScale;
}

} // namespace

Desktop::Desktop(GuiManager* manager) : m_manager(RequireManager(manager))
{
    SetFlag(RaiseOnSelect, true);
    SetHStretch(true);
    SetVStretch(true);
    // The button's constructor adds itself to this desktop, so m_manager must be set by now. Until
    // New returns, m_desktopChild is still null.
    m_desktopChild = GC::New<DesktopChild>(this);
}

std::string_view Desktop::GetTypeName() const
{
    return "Desktop";
}

// MoveFocusToShownWindow calls the base version instead of this one, because the request made here
// would mark the order it has just built as stale.
void Desktop::SetActiveChild(Element* child)
{
    ContainerControl::SetActiveChild(child);
    RequestLayout();
}

void Desktop::MoveChild(Element* child, Element* behind, bool always)
{
    ContainerControl::MoveChild(child, behind, always);
    RequestLayout();
}

// Element::AddChild sets the parent link before it touches either child list, so this exception
// stops the attempt with both lists unchanged.
void Desktop::SetParentInternal(Element*)
{
    throw NotSupportedException("Not supported.");
}

void Desktop::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    if (m_wallpaper == nullptr)
        return;
    const RectF client = GetClientRectangle();
    // RectI and RectF take their fields as left, right, top, bottom, which is also why the source
    // rectangle below reads 0, width, 0, height.
    const RectI area{static_cast<std::int32_t>(client.left), static_cast<std::int32_t>(client.right),
                     static_cast<std::int32_t>(client.top), static_cast<std::int32_t>(client.bottom)};
    const std::int32_t width = m_wallpaper->GetWidth();
    const std::int32_t height = m_wallpaper->GetHeight();
    const RectI destination = FitRectangle(area, width, height, true);
    // Drawn as it is: the multiplying blitter would leave it black on the cleared frame.
    painter->DrawImageClipped(m_wallpaper, m_manager->GetStandardOperation(), RectF::FromRectI(destination),
                              RectF{0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height)}, 0);
}

// The index counts shown children only, so it can't be used with GetChild. A rebuild may shift it.
Element* Desktop::GetZOrderChild(std::size_t index)
{
    UpdateZOrder();
    if (index >= m_zOrder.size())
        throw ArgumentOutOfRangeException("index: Out of range.");
    return m_zOrder[index];
}

std::size_t Desktop::GetZOrderCount() const
{
    // The order is a cache of the child list, rebuilt by whichever reader comes first.
    const_cast<Desktop*>(this)->UpdateZOrder();
    return m_zOrder.size();
}

SizeF Desktop::MeasureOverride(const SizeF& available)
{
    UpdateZOrder();
    // The loop runs over a copy, since measuring a child may lead to a rebuild of m_zOrder, which
    // would invalidate the iterators. Each visible window is offered the full space, and the
    // desktop takes all of it whatever they want.
    for (Element* child : std::vector<Element*>(m_zOrder))
        if (child->GetVisibility() == Visibility::Visible)
            child->Measure(available);
    return available;
}

// A window's slot has the desktop's full size, moved to the window's snapped position plus a shift
// that brings the desktop's area onto the screen.
SizeF Desktop::ArrangeOverride(const SizeF& finalSize)
{
    UpdateZOrder();
    const float scale = m_manager->GetDpiScale().GetScale();
    const float inverseScale = m_manager->GetDpiScale().GetInverseScale();
    const RectF& screen = m_manager->GetScreenRectangleF();
    // The horizontal rule tests the far edge first, the vertical one the near edge.
    float dx = 0.0f;
    // With a screen that ends at 1920 and a width of 2000, dx is -80; if the width fits and the
    // screen starts at 40, dx is 40.
    if (finalSize.width > screen.right)
        dx = screen.right - finalSize.width;
    else if (screen.left > 0.0f)
        dx = screen.left;
    float dy = 0.0f;
    if (screen.top > 0.0f)
        dy = screen.top;
    else if (finalSize.height > screen.bottom)
        dy = screen.bottom - finalSize.height;
    for (Element* child : std::vector<Element*>(m_zOrder))
    {
        if (child->GetVisibility() != Visibility::Visible)
            continue;
        const float x = SnapToPixels(child->GetX(), scale, inverseScale) + dx;
        const float y = SnapToPixels(child->GetY(), scale, inverseScale) + dy;
        RectF slot{x, x + finalSize.width, y, y + finalSize.height};
        // A Placeable child chooses its own slot from its desired size, so neither its position
        // nor the shift applies to it.
        if (auto* placeable = dynamic_cast<Placeable*>(child))
            slot = placeable->GetPlacement(child->GetDesiredSize(), finalSize);
        child->Arrange(slot);
    }
    return finalSize;
}

void Desktop::BringChildToFront(Element* child)
{
    ContainerControl::BringChildToFront(child);
    RequestLayout();
}

void Desktop::OnChildAdded(Element* child)
{
    // Marked before the base handler runs, so that reading the order from inside it causes a
    // rebuild instead of returning the old list.
    m_zOrderValid = false;
    ContainerControl::OnChildAdded(child);
}

void Desktop::OnChildRemoved(Element* child)
{
    m_zOrderValid = false;
    ContainerControl::OnChildRemoved(child);
}

// Only marks things as stale, so several requests in a row cost one rebuild, made by the next
// reader.
void Desktop::RequestLayout()
{
    m_zOrderValid = false;
    InvalidateMeasure();
    InvalidateArrange();
}

// Suppose the children are form A1 (maximized, group A), window A2 (group A), form B1 (maximized,
// group B), window W (no group) and a menu with the overlay flag. With A active the order is A1,
// A2, menu, switch button; with no active group it is W, menu, switch button.
void Desktop::UpdateZOrder()
{
    if (m_zOrderValid)
        return;
    // Set first, so that a read made while the order is rebuilt returns at once.
    m_zOrderValid = true;
    const std::size_t count = GetChildCount();

    // A group counts only while at least one of its forms is maximized. It is listed once, in the
    // order of the child list.
    std::vector<IconHolder*> groups;
    for (std::size_t i = 0; i < count; ++i)
    {
        Element* child = GetChild(i);
        if (child->HasFlag(DesktopOverlay) || !IsMaximizedForm(child))
            continue;
        IconHolder* group = child->GetWindowGroup();
        if (group != nullptr && !Contains(groups, group))
            groups.push_back(group);
    }
    // The active group is dropped once its last maximized form is gone, which brings back the
    // ungrouped windows.
    IconHolder* active = Contains(groups, m_activeGroup) ? m_activeGroup : nullptr;
    // A group that has just appeared comes to the front.
    for (IconHolder* group : groups)
    {
        // m_windowGroups still holds the result of the previous rebuild here, so it may be
        // replaced only after this loop. If several groups are new, the first one wins, even over
        // the group that was active.
        if (!Contains(m_windowGroups, group))
        {
            active = group;
            break;
        }
    }

    m_zOrder.clear();
    m_zOrder.reserve(count);
    if (active != nullptr)
    {
        // The group's maximized forms below its other windows; overlays over them all.
        for (std::size_t i = 0; i < count; ++i)
        {
            Element* child = GetChild(i);
            if (child != m_desktopChild && !child->HasFlag(DesktopOverlay) &&
                child->GetWindowGroup() == active && IsMaximizedForm(child))
                m_zOrder.push_back(child);
        }
        for (std::size_t i = 0; i < count; ++i)
        {
            Element* child = GetChild(i);
            if (child == m_desktopChild)
                continue;
            if (child->HasFlag(DesktopOverlay) ||
                (child->GetWindowGroup() == active && !IsMaximizedForm(child)))
                m_zOrder.push_back(child);
        }
    }
    else
    {
        // Windows of a group without a maximized form are shown here along with the ungrouped
        // ones; otherwise nothing would show them.
        for (std::size_t i = 0; i < count; ++i)
        {
            Element* child = GetChild(i);
            if (child == m_desktopChild)
                continue;
            IconHolder* group = child->GetWindowGroup();
            if (child->HasFlag(DesktopOverlay) || group == nullptr || !Contains(groups, group))
                m_zOrder.push_back(child);
        }
    }
    // Added last, the button is painted over everything else; without groups there is nothing to
    // switch, so it is left out.
    if (!groups.empty())
        m_zOrder.push_back(m_desktopChild);
    m_activeGroup = active;
    m_windowGroups = std::move(groups);
    MoveFocusToShownWindow();
}

// Searches from the top of the order down for a window that accepts focus, passing over the switch
// button. If there is none, the desktop ends up with no active child.
void Desktop::MoveFocusToShownWindow()
{
    Element* focused = GetActiveChild();
    if (focused == nullptr || Contains(m_zOrder, focused))
        return;
    Element* next = nullptr;
    for (auto it = m_zOrder.rbegin(); it != m_zOrder.rend() && next == nullptr; ++it)
        if (*it != m_desktopChild && (*it)->HasFlag(AcceptsFocus))
            next = *it;
    // The child order stays as it is, so the order just built stays valid.
    ContainerControl::SetActiveChild(next);
}

bool Desktop::HasWindowGroups()
{
    UpdateZOrder();
    return !m_windowGroups.empty();
}

IconHolder* Desktop::GetActiveWindowGroup()
{
    UpdateZOrder();
    return m_activeGroup;
}

const std::vector<IconHolder*>& Desktop::GetWindowGroups()
{
    UpdateZOrder();
    return m_windowGroups;
}

void Desktop::SetActiveWindowGroup(IconHolder* group)
{
    // Brings the known groups up to date first, so that a group which appeared earlier is not
    // taken for a new one by the next rebuild, where it would displace the choice made here.
    UpdateZOrder();
    if (group == m_activeGroup)
        return;
    // A group without a maximized form is accepted here, but the next rebuild resets it to null.
    m_activeGroup = group;
    RequestLayout();
}

// With groups A and B, presses lead from none to A, then B, then none: after the last group next
// simply stays null.
void Desktop::CycleWindowGroup()
{
    UpdateZOrder();
    IconHolder* next = nullptr;
    if (!m_windowGroups.empty())
    {
        const auto found = std::find(m_windowGroups.begin(), m_windowGroups.end(), m_activeGroup);
        if (m_activeGroup == nullptr || found == m_windowGroups.end())
            next = m_windowGroups.front();
        else if (found + 1 != m_windowGroups.end())
            next = *(found + 1);
    }
    UpdateZOrder();
    if (next == m_activeGroup)
        return;
    m_activeGroup = next;
    RequestLayout();
}

// Counts reserved capacity, not used entries, because the whole buffer is held on the heap.
std::size_t Desktop::GetExternalSize() const
{
    return ContainerControl::GetExternalSize() + m_zOrder.capacity() * sizeof(Element*) +
           m_windowGroups.capacity() * sizeof(IconHolder*);
}

void Desktop::Trace()
{
    ContainerControl::Trace();
    GC::AddRoot(m_desktopChild);
    GC::AddRoot(m_manager);
    GC::AddRoot(m_wallpaper);
    GC::AddRoot(m_activeGroup);
    for (IconHolder* group : m_windowGroups)
        GC::AddRoot(group);
}

DesktopChild::DesktopChild(Desktop* desktop)
{
    if (desktop == nullptr)
        ThrowNullPointerException("##variable");
    AddChild(desktop, this);
    // The overlay flag keeps the button out of every window group; UpdateZOrder places it by its
    // pointer.
    SetFlag(Desktop::DesktopOverlay, true);
    m_icon = GC::New<ManagerIconHolder>(desktop->GetManager());
    // A tree laid out without the manager's services has no images to show.
    if (desktop->GetManager()->GetImageLoader() != nullptr)
        m_icon->SetIcon(kSwitchIcon);
}

Desktop* DesktopChild::GetDesktop() const
{
    // The cast relies on the constructor, which makes a Desktop the button's parent.
    return static_cast<Desktop*>(GetParent());
}

void DesktopChild::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    Desktop* desktop = GetDesktop();
    // The active group may be stale or already gone, so the order is refreshed before its icon is
    // chosen.
    desktop->UpdateZOrder();
    IconHolder* group = desktop->GetActiveWindowGroup();
    (group != nullptr ? group : m_icon)->DrawIcon(painter, PointF{kSwitchIconCentre, kSwitchIconCentre});
}

void DesktopChild::OnMouseDown(MouseButtonEventArgs& args)
{
    Control::OnMouseDown(args);
    GetDesktop()->CycleWindowGroup();
    args.MarkHandled();
}

SizeF DesktopChild::MeasureOverride(const SizeF&)
{
    return SizeF{kSwitchSize, kSwitchSize};
}

SizeF DesktopChild::ArrangeOverride(const SizeF&)
{
    return SizeF{kSwitchSize, kSwitchSize};
}

void DesktopChild::Trace()
{
    Control::Trace();
    GC::AddRoot(m_icon);
}

} // namespace Corvanth
