/*
 * Builds, places and closes menus. ShowPopup creates a menu on the desktop, builds its frame,
 * moves it to a point and focuses it; ShowSubmenu uses it to open a popup beside an element and
 * links that popup to the menu the element lies in. The m_ownerMenu and m_openSubmenu links form
 * the chain that CloseSubmenus follows, down first and then up. Global key and mouse presses reach
 * a menu through handlers that the constructor subscribes and Detach drops. InitPopup or
 * InitMenuBar must run before items are added, because they create m_items.
 */
#include "gui/controls/Menu.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/controls/DelegateHolder.h"
#include "gui/controls/Label.h"
#include "gui/controls/MenuItem.h"
#include "gui/controls/MenuSeparator.h"
#include "gui/controls/SBorder.h"
#include "gui/controls/Stack.h"

#include <cmath>

namespace Corvanth
{

namespace
{

constexpr std::uint8_t kFirstButton = 0;
// A popup opens this far up and left of its point, so that the pointer lies on its first item.
constexpr float kPopupOffset = 3.0f;
// Hit tests probe this far into the items band.
constexpr std::int32_t kBandProbe = 10;
constexpr std::int32_t kMenuBarSpacing = 10;

void CreatePartsAndStyle(Element* element)
{
    // Parts come first, so the loop below also reaches children that CreateParts adds; the count
    // is read again on each pass.
    element->CreateParts();
    element->ApplyStyle();
    for (std::size_t i = 0; i < element->GetChildCount(); ++i)
        CreatePartsAndStyle(element->GetChild(i));
}

} // namespace

Menu::Menu(ContainerControl* parent)
{
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    // The menu joins its parent before GetManager is asked for the manager whose events it
    // subscribes to.
    AddChild(parent, this);
    try
    {
        SetHStretch(true);
        SubscribeGlobalHandlers(GetManager());
    }
    catch (...)
    {
        // A throwing constructor destroys the object, so the parent must not keep a pointer to it.
        RemoveChild(parent, this);
        throw;
    }
}

void Menu::SubscribeGlobalHandlers(GuiManager* manager)
{
    manager->GlobalKeyDown.Subscribe<&Menu::OnGlobalKeyDown>(this);
    try
    {
        manager->GlobalMouseDown.Subscribe<&Menu::OnGlobalMouseDown>(this);
    }
    catch (...)
    {
        // Either both handlers are subscribed or neither. m_subscribedManager is still null here,
        // so UnsubscribeGlobalHandlers would not undo the first one.
        manager->GlobalKeyDown.Unsubscribe<&Menu::OnGlobalKeyDown>(this);
        throw;
    }
    m_subscribedManager = manager;
}

void Menu::UnsubscribeGlobalHandlers()
{
    // The remembered manager is used because Detach calls this when the menu has already left its
    // parent. A second call finds null and does nothing.
    GuiManager* manager = m_subscribedManager;
    if (manager == nullptr)
        return;
    m_subscribedManager = nullptr;
    manager->GlobalKeyDown.Unsubscribe<&Menu::OnGlobalKeyDown>(this);
    manager->GlobalMouseDown.Unsubscribe<&Menu::OnGlobalMouseDown>(this);
}

void Menu::InitPopup(const std::u16string& title, bool horizontal)
{
    SetFlag(AcceptsZChange | Desktop::DesktopOverlay, true);
    auto* frame = GC::New<SBorder>(this, 0.0f);
    frame->SetShaded(true);
    auto* column = GC::New<Stack>(frame, false);
    if (!title.empty())
    {
        auto* label = GC::New<Label>(column, title);
        label->SetWrap(false);
        label->SetMargin(Thickness{3.0f, 0.0f, 8.0f, 0.0f});
        label->SetHAlign(HAlign::HCenter);
    }
    m_items = GC::New<Stack>(column, horizontal);
    m_isPopup = true;
    // Runs last, so that one pass covers the frame, title and items container. Items added later
    // are styled by AddItem and AddSeparator.
    CreatePartsAndStyle(this);
}

void Menu::InitMenuBar()
{
    m_items = GC::New<Stack>(this, true);
    m_items->SetHStretch(true);
    m_items->SetSpacing(kMenuBarSpacing);
    // CloseSubmenus stops at a menu with this flag false, so the walk up a chain ends at the bar
    // and leaves it in place.
    m_isPopup = false;
    CreatePartsAndStyle(this);
}

bool Menu::IsHorizontal() const
{
    return m_items != nullptr && m_items->IsHorizontal();
}

Menu* Menu::ShowPopup(const std::u16string& title, GuiManager* manager, const PointF& screenPoint,
                      bool horizontal)
{
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    Desktop* desktop = manager->GetDesktop();
    auto* menu = GC::New<Menu>(desktop);
    menu->InitPopup(title, horizontal);
    const PointF client = desktop->ScreenToClient(screenPoint);
    const DpiScale& scale = manager->GetDpiScale();
    // Rounds to a whole device pixel and converts back to layout units. At scale 1.5 a client x of
    // 103 becomes 100, then device pixel 150, then 100 again.
    const PointI device = scale.ToDevicePoint(PointF{client.x - kPopupOffset, client.y - kPopupOffset});
    const float inverse = scale.GetInverseScale();
    const PointF location{static_cast<float>(device.x) * inverse, static_cast<float>(device.y) * inverse};
    if (location.x != menu->GetLocation().x || location.y != menu->GetLocation().y)
    {
        // This is the wanted place only; GetPlacement starts from it and may shift the popup to
        // fit the screen.
        menu->SetLocation(location);
        desktop->InvalidateMeasure();
    }
    FocusChild(desktop, menu);
    return menu;
}

Menu* Menu::ShowPopupAtMouse(GuiManager* manager, bool horizontal)
{
    return ShowPopupAtMouse(std::u16string(), manager, horizontal);
}

Menu* Menu::ShowPopupAtMouse(const std::u16string& title, GuiManager* manager, bool horizontal)
{
    // Checked before ShowPopup does so, because the pointer position is read from the manager
    // first.
    if (manager == nullptr)
        ThrowNullPointerException("##variable");
    return ShowPopup(title, manager, manager->GetMousePosition(), horizontal);
}

Menu* Menu::ShowSubmenu(Element* element)
{
    if (element == nullptr)
        ThrowNullPointerException("##variable");
    Menu* owner = FindOwnerMenu(element);
    GuiManager* manager = element->GetManager();
    PointF point = manager->GetMousePosition();
    if (owner != nullptr && owner->m_items != nullptr)
    {
        Stack* items = owner->m_items;
        // The element's top left corner, taken through screen coordinates into those of the items
        // container, since the two may be nested at different depths.
        const PointF inItems = items->ScreenToClient(element->ClientToScreen(PointF{0.0f, 0.0f}));
        // ShowPopup later takes 3 off each coordinate. In a column 120 wide with the element at y
        // 40, the point is (120, 41), so at scale 1 the submenu starts at (117, 38) and overlaps
        // the column slightly.
        point = items->IsHorizontal()
                    ? items->ClientToScreen(PointF{inItems.x, items->GetClientHeight()})
                    : items->ClientToScreen(PointF{items->GetClientWidth(), inItems.y + 1.0f});
    }
    Menu* submenu = ShowPopup(std::u16string(), manager, point, false);
    // The submenu that was open until now is closed here, after the new one has been shown.
    if (owner != nullptr)
        owner->SetOpenSubmenu(submenu);
    return submenu;
}

MenuItem* Menu::AddItem(Menu* menu, bool stayOpen)
{
    if (menu == nullptr)
        ThrowNullPointerException("##variable");
    // The menu must already have its items container. The new item missed the pass made by
    // InitPopup or InitMenuBar, so it is styled on its own.
    auto* item = GC::New<MenuItem>(menu->m_items, stayOpen);
    CreatePartsAndStyle(item);
    return item;
}

MenuItem* Menu::AddIconItem(bool stayOpen, Menu* menu, const std::string& text, const std::string& iconPath,
                            DelegateHolder* action)
{
    MenuItem* item = AddItem(menu, stayOpen);
    item->SetText(text);
    item->SetIcon(iconPath);
    // Without an action nothing is subscribed, which is what makes the item draw grey and ignore
    // clicks.
    if (action != nullptr)
        item->MenuItemClick().Subscribe(action->GetHandler());
    return item;
}

MenuItem* Menu::AddIconItem(Menu* menu, const std::string& text, const std::string& iconPath,
                            DelegateHolder* action)
{
    return AddIconItem(false, menu, text, iconPath, action);
}

MenuItem* Menu::AddStayOpenIconItem(Menu* menu, const std::string& text, const std::string& iconPath,
                                    DelegateHolder* action)
{
    return AddIconItem(true, menu, text, iconPath, action);
}

void Menu::AddSeparator(Menu* menu)
{
    if (menu == nullptr)
        ThrowNullPointerException("##variable");
    auto* separator = GC::New<MenuSeparator>(menu->m_items);
    CreatePartsAndStyle(separator);
}

Menu* Menu::FindOwnerMenu(Element* element)
{
    if (element == nullptr)
        return nullptr;
    // Popups are children of the desktop, not of each other, so from an item in a submenu this
    // ends at that submenu. Menus further up are reached through m_ownerMenu.
    for (Element* ancestor = element->GetParentElement(); ancestor != nullptr;
         ancestor = ancestor->GetParentElement())
        if (auto* menu = dynamic_cast<Menu*>(ancestor))
            return menu;
    return nullptr;
}

void Menu::CloseMenuOf(Element* element)
{
    if (Menu* owner = FindOwnerMenu(element))
        CloseSubmenus(owner, true);
}

// Take a bar that opened popup P, which opened popup Q. Closing P with all set first closes Q
// through the recursive call, then detaches P, then moves to the bar and stops there. With all
// false the loop ends after P.
bool Menu::CloseSubmenus(Menu* menu, bool all)
{
    bool closed = false;
    for (Menu* current = menu; current != nullptr && current->m_isPopup;)
    {
        if (Menu* open = current->m_openSubmenu)
        {
            // Both links are cut before the recursive call. Otherwise its walk up from the submenu
            // would come back to the current menu.
            open->m_ownerMenu = nullptr;
            current->m_openSubmenu = nullptr;
            // The call stands left of the "or" so that it runs even when something has been closed
            // already.
            closed = CloseSubmenus(open, true) || closed;
        }
        // A popup without a parent is closed already and is not removed twice.
        if (current->GetParentElement() != nullptr)
        {
            current->Detach();
            closed = true;
        }
        if (!all)
            break;
        // Detach clears the owner's link to this menu but keeps m_ownerMenu, so the way up is
        // still known here.
        current = current->m_ownerMenu;
    }
    return closed;
}

// The menu must have a parent; CloseSubmenus checks this before it calls.
void Menu::Detach()
{
    Element* parent = GetParentElement();
    RemoveChildAt(parent, IndexOf(this, parent));
    // The owner no longer has this popup open; a menu bar's link would otherwise point at a
    // closed popup.
    if (m_ownerMenu != nullptr && m_ownerMenu->m_openSubmenu == this)
        m_ownerMenu->m_openSubmenu = nullptr;
    // A closed popup never opens again: its handlers leave the manager's lists, which would
    // otherwise grow with every popup shown.
    UnsubscribeGlobalHandlers();
}

void Menu::CloseOtherSubmenus(Menu* menu, MouseButtonEventArgs& press)
{
    if (menu == nullptr)
        ThrowNullPointerException("##variable");
    if (press.GetButton() != kFirstButton)
    {
        CloseSubmenus(menu, true);
        return;
    }
    Element* hovered = menu->IsAttached() ? menu->GetManager()->GetHoveredElement() : nullptr;
    // Looks only down the chain, so a press in a submenu counts as inside its owner. The reverse
    // does not hold: a press on the owner keeps the owner, while the submenu's own handler closes
    // the submenu.
    for (Menu* open = menu; open != nullptr; open = open->m_openSubmenu)
        if (open->IsAttached() && hovered != nullptr && (hovered == open || hovered->HasAncestor(open)))
            return;
    // Claimed only when something closed, so that a menu bar with nothing open leaves the
    // presses of its window alone.
    if (CloseSubmenus(menu, false))
        press.SetHandled(true);
}

void Menu::SetOpenSubmenu(Menu* submenu)
{
    if (submenu == m_openSubmenu)
        return;
    if (Menu* old = m_openSubmenu)
    {
        // With its owner link cleared, the old submenu closes with everything below it, while this
        // menu and those above it stay open.
        old->m_ownerMenu = nullptr;
        m_openSubmenu = nullptr;
        CloseSubmenus(old, true);
    }
    m_openSubmenu = submenu;
    if (submenu != nullptr)
        submenu->m_ownerMenu = this;
}

void Menu::OnGlobalKeyDown(KeyPressEventArgs& args)
{
    // One popup closes its chain up to the bar, so a handler of another popup in it that runs
    // afterwards finds its menu detached and leaves the key alone.
    if (!IsAttached())
        return;
    // Only a key that closed something is consumed: a popup always closes, while an attached
    // menu bar with nothing open would otherwise swallow every key of its window.
    if (CloseSubmenus(this, true))
        args.SetHandled(true);
}

void Menu::OnGlobalMouseDown(MouseButtonEventArgs& args)
{
    if (IsAttached())
        CloseOtherSubmenus(this, args);
}

Element* Menu::HitTest(const PointI& point, std::uint32_t state, std::int32_t mode)
{
    if (Control::HitTest(point, state, mode) == nullptr)
        return nullptr;
    // Once the real point is known to lie in the menu, its coordinate across the band is replaced
    // by a fixed one, so frame and padding beside an item still find it. In a column, a point at
    // (2, 57) is probed at (10, 57).
    const PointI probe = IsHorizontal() ? PointI{point.x, kBandProbe} : PointI{kBandProbe, point.y};
    if (Element* hit = ContainerControl::HitTest(probe, state, mode))
        return hit;
    return this;
}

void Menu::OnMouseDown(MouseButtonEventArgs& args)
{
    Control::OnMouseDown(args);
    // Claimed for every button, also when the press closes the chain below.
    args.SetHandled(true);
    if (args.GetButton() != kFirstButton)
        CloseSubmenus(this, true);
}

RectF Menu::GetPlacement(const SizeF& desiredSize, const SizeF&)
{
    const PointF location = GetLocation();
    // RectF takes left, right, top, bottom, in that order.
    RectF placed{location.x, location.x + desiredSize.width, location.y, location.y + desiredSize.height};
    const RectF& screen = GetManager()->GetScreenRectangleF();
    // At most one shift is made on each axis, and the size is kept. With the screen ending at 800,
    // a menu 120 wide at x 750 would end at 870, so dx is -70 and it is placed at 680.
    float dx = 0.0f;
    if (placed.right > screen.right)
        dx = screen.right - placed.right;
    else if (placed.left < screen.left)
        dx = screen.left - placed.left;
    float dy = 0.0f;
    if (placed.top < screen.top)
        dy = screen.top - placed.top;
    else if (placed.bottom > screen.bottom)
        dy = screen.bottom - placed.bottom;
    return RectF{placed.left + dx, placed.right + dx, placed.top + dy, placed.bottom + dy};
}

Element* Menu::Create(ElementXmlContext& context)
{
    // A container of another type casts to null, which the constructor rejects by throwing.
    auto* menu = GC::New<Menu>(dynamic_cast<ContainerControl*>(context.GetContainer()));
    menu->InitMenuBar();
    return menu;
}

void Menu::ReadXml(ElementXmlContext& context)
{
    Menu* menu = context.Get<Menu>();
    // Children go into the row that Create made through InitMenuBar, not into the menu directly.
    context.SetChildContainer(menu->m_items);
}

void Menu::Trace()
{
    ContainerControl::Trace();
    // Each pointer member is reported to the collector; a new one has to be added here as well.
    GC::AddRoot(m_items);
    GC::AddRoot(m_ownerMenu);
    GC::AddRoot(m_openSubmenu);
    GC::AddRoot(m_subscribedManager);
}

} // namespace Corvanth
