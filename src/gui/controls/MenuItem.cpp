/*
 * Draws a menu entry and turns clicks into the MenuItemClick event. The mouse handlers keep the
 * hover and pressed flags that Paint turns into a highlight. OnClick hands a first-button click to
 * Click, which raises the event and then closes the menu chain through Menu unless the item stays
 * open. Having a subscribed handler is what enables an item: without one its label is drawn grey
 * and Click returns at once.
 */
#include "gui/controls/MenuItem.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "gui/ElementXmlContext.h"
#include "gui/EventHandlerAdapter.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/Menu.h"
#include "gui/controls/SLabel.h"
#include "platform/color/ColorMatrix.h"

namespace Corvanth
{

namespace
{

constexpr std::uint8_t kFirstButton = 0;
constexpr const char* kStyleFile = "Gui/Controls/MenuItem.xml";
constexpr std::uint8_t kPressedAlpha = 64;
constexpr std::uint8_t kHoverAlpha = 38;

} // namespace

MenuItem::MenuItem(ContainerControl* parent, bool stayOpen) : Container(parent), m_stayOpen(stayOpen)
{
    try
    {
        SetHStretch(true);
        SetPadding(Thickness{});
        SetFlag(AcceptsFocus, true);
        SetVAlign(VAlign::VCenter);
        auto* label = GC::New<SLabel>(this);
        label->SetMargin(Thickness{});
        label->SetHeader(true);
        label->SetWrap(false);
        m_label = label;
    }
    catch (...)
    {
        // The base constructor has already added the item to the parent, which must not keep a
        // pointer to an object that was never finished.
        RemoveChild(parent, this);
        throw;
    }
}

bool MenuItem::AddEventHandler(std::string_view name, EventHandlerHolder* handler)
{
    if (name != "MenuItemClick")
        return Container::AddEventHandler(name, handler);
    if (handler == nullptr)
        ThrowNullPointerException("##variable");
    // Subscribing also enables the item, because IsEnabled asks only whether the event has
    // handlers.
    m_menuItemClick.Subscribe(EventHandlerAdapter<MenuItem, EventArgs>(handler));
    return true;
}

void MenuItem::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    GuiManager* manager = GetManager();
    // Either a missing handler or SetDisabled gives the grey look, but only a missing handler
    // stops Click.
    if (IsEnabled() && !m_disabled)
    {
        // Fetched at the first paint that needs it and kept for later ones.
        if (m_normalBlitter == nullptr)
            m_normalBlitter = manager->GetStandardOperation();
        if (m_hover)
        {
            Color color =
                manager->GetColor(manager->GetSettingsFile(kStyleFile)->GetString("Selection.Color.Default"));
            // Only the alpha of the configured colour is replaced: 64 of 255 is about a quarter
            // while pressed, 38 about 15 percent otherwise. A pressed item that is not hovered
            // gets no highlight.
            color.a = m_pressed ? kPressedAlpha : kHoverAlpha;
            const RectF client = GetClientRectangle();
            // The client rectangle is moved to the origin, so one from 5 to 105 is filled from 0
            // to 100.
            painter->FillRectangle(RectF{0.0f, client.right - client.left, 0.0f, client.bottom - client.top},
                                   m_normalBlitter, color);
        }
        m_label->SetBlitter(m_normalBlitter);
    }
    else
    {
        if (m_disabledBlitter == nullptr)
            m_disabledBlitter = manager->GetBlitter(ColorMatrix::Hsv(0.0f, 0.0f, 0.5f));
        m_label->SetBlitter(m_disabledBlitter);
    }
}

void MenuItem::OnClick(MouseButtonEventArgs& args)
{
    Control::OnClick(args);
    if (args.GetButton() != kFirstButton)
        return;
    Click();
    // Claimed even when Click did nothing for want of a handler.
    args.SetHandled(true);
}

void MenuItem::OnMouseDown(MouseButtonEventArgs& args)
{
    // Set for any button and cleared by any release in OnMouseUp, although only the first button
    // claims the press.
    m_pressed = true;
    Control::OnMouseDown(args);
    if (args.GetButton() == kFirstButton)
        args.SetHandled(true);
}

void MenuItem::OnMouseEnter(EventArgs& args)
{
    Control::OnMouseEnter(args);
    m_hover = true;
}

void MenuItem::OnMouseLeave(EventArgs& args)
{
    m_hover = false;
    Control::OnMouseLeave(args);
}

void MenuItem::OnMouseUp(MouseButtonEventArgs& args)
{
    m_pressed = false;
    Control::OnMouseUp(args);
}

void MenuItem::OnMenuItemClick(EventArgs& args)
{
    m_menuItemClick.Raise(this, args);
}

void MenuItem::Click()
{
    // An item without handler is disabled: it neither runs nor closes anything.
    if (!m_menuItemClick.HasHandlers())
        return;
    EventArgs args;
    // Handlers run while the item still lies in its open menu; closing comes afterwards.
    OnMenuItemClick(args);
    if (!m_stayOpen)
        Menu::CloseMenuOf(this);
}

void MenuItem::SetText(const std::string& text)
{
    GetManager()->BindText(text, m_label);
}

void MenuItem::SetIcon(const std::string& path)
{
    m_label->SetIcon(path);
}

std::u16string MenuItem::GetText() const
{
    return m_label->GetText();
}

Element* MenuItem::Create(ElementXmlContext& context)
{
    // Items from layouts stay open when clicked, so their handler can open a submenu without the
    // menu closing under it.
    return GC::New<MenuItem>(dynamic_cast<ContainerControl*>(context.GetContainer()), true);
}

void MenuItem::ReadXml(ElementXmlContext& context)
{
    MenuItem* item = context.Get<MenuItem>();
    std::string value;
    if (context.ReadString("Text", value))
        item->SetText(value);
    if (context.ReadString("Icon", value))
        item->SetIcon(value);
    context.SetChildContainer(item);
}

void MenuItem::Trace()
{
    Container::Trace();
    // The event is traced too, so that what its handlers refer to is reported to the collector.
    GC::TraceMember(m_menuItemClick);
    GC::AddRoot(m_label);
    GC::AddRoot(m_normalBlitter);
    GC::AddRoot(m_disabledBlitter);
}

} // namespace Corvanth
