#pragma once
// One entry of a menu: an icon and a text, highlighted under the pointer, raising MenuItemClick
// when it is clicked and then closing its menus unless it stays open. An item without a
// MenuItemClick handler is disabled and drawn grey. Layouts make stay-open items from "Submenu".
// Collectable; main thread.

#include "core/Event.h"
#include "core/EventArgs.h"
#include "gui/controls/Container.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Corvanth
{

class ElementXmlContext;
class Painter;
class RenderOperation;
class SLabel;

class MenuItem : public Container
{
public:
    using MenuItemEvent = Event<MenuItem, EventArgs>;

    // Added to parent with its label; a null parent throws NullPointerException.
    MenuItem(ContainerControl* parent, bool stayOpen);

    std::string_view GetTypeName() const override { return "MenuItem"; }
    // "MenuItemClick", then the names every control knows.
    bool AddEventHandler(std::string_view name, EventHandlerHolder* handler) override;
    // The hover highlight under the label; the label grey while disabled. A null painter throws
    // NullPointerException.
    void Paint(Painter* painter) override;
    void OnClick(MouseButtonEventArgs& args) override;
    void OnMouseDown(MouseButtonEventArgs& args) override;
    void OnMouseEnter(EventArgs& args) override;
    void OnMouseLeave(EventArgs& args) override;
    void OnMouseUp(MouseButtonEventArgs& args) override;
    virtual void OnMenuItemClick(EventArgs& args);

    // Raises MenuItemClick when it has a handler, then closes the menus unless the item stays open.
    void Click();

    // The text is bound to the language when it begins with "@"; an empty icon path shows none.
    void SetText(const std::string& text);
    void SetIcon(const std::string& path);
    std::u16string GetText() const;
    // Drawing only: a disabled item with a handler still runs it when clicked.
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsDisabled() const { return m_disabled; }
    // Whether MenuItemClick has a handler.
    bool IsEnabled() const { return m_menuItemClick.HasHandlers(); }
    bool StaysOpen() const { return m_stayOpen; }
    bool IsHovered() const { return m_hover; }
    bool IsPressed() const { return m_pressed; }
    // The skinned label in header mode that shows the icon and the text.
    SLabel* GetLabel() const { return m_label; }

    MenuItemEvent& MenuItemClick() { return m_menuItemClick; }

    // Registry functions of "Submenu": "Text" and "Icon"; the XML children go into the item.
    static Element* Create(ElementXmlContext& context);
    static void ReadXml(ElementXmlContext& context);

    std::size_t GetSize() const override { return sizeof(MenuItem); }
    void Trace() override;

protected:
    ~MenuItem() override = default;

private:
    MenuItemEvent m_menuItemClick;
    SLabel* m_label = nullptr;
    bool m_stayOpen;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_disabled = false;
    RenderOperation* m_normalBlitter = nullptr;
    RenderOperation* m_disabledBlitter = nullptr;
};

} // namespace Corvanth
