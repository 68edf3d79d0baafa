#pragma once
// Menus: popup menus opened at a point (the text box's edit menu, context menus, the tools'
// menus) and menu bars read from layouts ("MenuBar"). A popup stays on the screen, may carry a
// title, and closes when one of its items is clicked, on any key, or on a press outside it. Open
// popups form a chain: each knows the menu that opened it and the submenu it opened, and closing
// a menu closes the submenus below it. Collectable; main thread.

#include "gui/ContainerControl.h"
#include "gui/Placeable.h"
#include "platform/input/InputEventArgs.h"
#include "platform/math/PointF.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Corvanth
{

class DelegateHolder;
class ElementXmlContext;
class GuiManager;
class MenuItem;
class Stack;

class Menu : public ContainerControl, public Placeable
{
public:
    // Added to parent with horizontal stretch; subscribes the menu's handlers to the global key
    // and mouse events of the parent's manager. A null parent throws NullPointerException.
    explicit Menu(ContainerControl* parent);

    // A popup: a shaded frame, the title (when not empty) above the items, the items in a row
    // (horizontal) or a column.
    void InitPopup(const std::u16string& title, bool horizontal);
    // A menu bar: its items in a row 10 apart.
    void InitMenuBar();

    // A new popup on the manager's desktop at a screen point (less 3 units each way, snapped to
    // device pixels), focused. A null manager throws NullPointerException.
    static Menu* ShowPopup(const std::u16string& title, GuiManager* manager, const PointF& screenPoint,
                           bool horizontal);
    // ShowPopup at the manager's pointer position.
    static Menu* ShowPopupAtMouse(GuiManager* manager, bool horizontal = false);
    static Menu* ShowPopupAtMouse(const std::u16string& title, GuiManager* manager, bool horizontal = false);
    // A vertical popup beside element: below it when its menu lays items out in a row, to the
    // right of the column otherwise, at the pointer without a menu. It becomes that menu's open
    // submenu, closing the one open before. A null element throws NullPointerException.
    static Menu* ShowSubmenu(Element* element);

    // A new item at the end of the menu's items; a stay-open item does not close the menus when
    // it is clicked.
    static MenuItem* AddItem(Menu* menu, bool stayOpen);
    // An item with a text (bound to the language when it begins with "@"), an icon (an empty
    // path shows none) and an action; an item without action stays disabled.
    static MenuItem* AddIconItem(bool stayOpen, Menu* menu, const std::string& text,
                                 const std::string& iconPath, DelegateHolder* action);
    static MenuItem* AddIconItem(Menu* menu, const std::string& text, const std::string& iconPath,
                                 DelegateHolder* action);
    static MenuItem* AddStayOpenIconItem(Menu* menu, const std::string& text, const std::string& iconPath,
                                         DelegateHolder* action);
    static void AddSeparator(Menu* menu);

    // The nearest ancestor of element that is a menu (never element itself); null for null.
    static Menu* FindOwnerMenu(Element* element);
    // Closes the whole chain of the menu that element lies in.
    static void CloseMenuOf(Element* element);
    // Closes the menu's open submenus and, when it is a popup, the menu itself, then (all) the
    // menus above it up to a menu bar, which is never removed. True when anything was closed.
    static bool CloseSubmenus(Menu* menu, bool all);
    // What a press anywhere does to an attached menu: another button than the first closes the
    // chain; a first-button press outside the menu and its open submenus closes them.
    static void CloseOtherSubmenus(Menu* menu, MouseButtonEventArgs& press);

    // Closes the open submenu with its chain when submenu differs from it, then makes submenu
    // (or none) the open one, owned by this menu.
    void SetOpenSubmenu(Menu* submenu);
    Menu* GetOpenSubmenu() const { return m_openSubmenu; }
    Menu* GetOwnerMenu() const { return m_ownerMenu; }
    bool IsPopup() const { return m_isPopup; }
    // The container of the items; null before InitPopup or InitMenuBar.
    Stack* GetItems() const { return m_items; }
    bool IsHorizontal() const;

    std::string_view GetTypeName() const override { return "Menu"; }
    // Anywhere in the menu, the item of the row or column band at the point (frame and padding
    // included), or the menu itself.
    Element* HitTest(const PointI& point, std::uint32_t state, std::int32_t mode) override;
    // A press on the menu itself is claimed; another button than the first closes the chain.
    void OnMouseDown(MouseButtonEventArgs& args) override;
    // The menu at its location, moved inside the manager's screen rectangle.
    RectF GetPlacement(const SizeF& desiredSize, const SizeF& availableSize) override;

    // Registry functions of "MenuBar": the XML children become items of the bar.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(Menu); }
    void Trace() override;

protected:
    ~Menu() override = default;

private:
    // The handlers of the manager's GlobalKeyDown and GlobalMouseDown.
    void OnGlobalKeyDown(KeyPressEventArgs& args);
    void OnGlobalMouseDown(MouseButtonEventArgs& args);
    void SubscribeGlobalHandlers(GuiManager* manager);
    void UnsubscribeGlobalHandlers();
    // Takes a closed popup out of its parent and out of the manager's global lists.
    void Detach();

    Stack* m_items = nullptr;
    bool m_isPopup = false;
    Menu* m_ownerMenu = nullptr;
    Menu* m_openSubmenu = nullptr;
    GuiManager* m_subscribedManager = nullptr;
};

} // namespace Corvanth
