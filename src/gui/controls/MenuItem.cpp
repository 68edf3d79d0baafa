#include "gui/controls/MenuItem.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/StorageObject.h"
#include "gui/ElementXmlContext.h"
#include "gui/EventHandlerAdapter.h"
#include "gui/GuiManager.h"
#include "gui/IconHolder.h"
#include "gui/Painter.h"
#include "gui/controls/Label.h"
#include "gui/controls/Menu.h"
#include "platform/ColorMatrix.h"
#include "platform/Image.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr std::uint8_t kFirstButton = 0;
constexpr const char* kStyleFile = "Gui/Controls/MenuItem.xml";
constexpr std::uint8_t kPressedAlpha = 64;
constexpr std::uint8_t kHoverAlpha = 38;
constexpr float kMinimumHeight = 24.0f;

} // namespace

// The item's text with its icon at the left, laid out like a skinned header: the text starts
// where a text plate's would, moved right when there is an icon, and the line is at least as
// high as a plate.
class MenuItemLabel final : public Label, public IconHolder
{
public:
    explicit MenuItemLabel(ContainerControl* parent) : Label(parent) {}

    RenderOperation* GetIconBlitter() override { return GetBlitter(); }
    GuiManager* GetManager() override { return Label::GetManager(); }
    void OnIconChanged() override { InvalidateMeasure(); }

    SizeF MeasureContent(const SizeF& available) override
    {
        SizeF size = Label::MeasureContent(available);
        size.height = std::max(size.height, kMinimumHeight);
        return size;
    }
    void GetTextInsets(float& left, float& right) const override
    {
        LoadPlate();
        left = m_plateLeft + 1.0f - 15.0f;
        right = -m_plateRight + 15.0f;
        if (HasIcon())
            left += 17.0f;
    }
    void GetTextTop(float& top) const override
    {
        LoadPlate();
        top = 4.0f;
    }
    void PaintBackground(Painter* painter) override
    {
        Label::PaintBackground(painter);
        DrawIcon(painter, PointF{12.0f, 13.0f});
    }

    std::size_t GetSize() const override { return sizeof(MenuItemLabel); }
    void Trace() override
    {
        Label::Trace();
        IconHolder::Trace();
    }

private:
    ~MenuItemLabel() override = default;

    // The widths of the plate's end pieces decide where the text goes, though no plate is drawn.
    void LoadPlate() const
    {
        if (m_plateLoaded)
            return;
        auto* self = const_cast<MenuItemLabel*>(this);
        GuiManager* manager = self->Label::GetManager();
        m_plateLeft = manager->GetImage("Gui/Art/Skin/Text-L@4x.png")->GetWidth();
        m_plateRight = manager->GetImage("Gui/Art/Skin/Text-R@4x.png")->GetWidth();
        m_plateLoaded = true;
    }

    mutable bool m_plateLoaded = false;
    mutable float m_plateLeft = 0.0f;
    mutable float m_plateRight = 0.0f;
};

MenuItem::MenuItem(ContainerControl* parent, bool stayOpen) : Container(parent), m_stayOpen(stayOpen)
{
    try
    {
        SetHStretch(true);
        SetPadding(Thickness{});
        SetFlag(AcceptsFocus, true);
        SetVAlign(VAlign::VCenter);
        auto* label = GC::New<MenuItemLabel>(this);
        label->SetMargin(Thickness{});
        label->SetWrap(false);
        m_label = label;
        m_icon = label;
    }
    catch (...)
    {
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
    m_menuItemClick.Subscribe(EventHandlerAdapter<MenuItem, EventArgs>(handler));
    return true;
}

void MenuItem::Paint(Painter* painter)
{
    if (painter == nullptr)
        ThrowNullPointerException("##variable");
    GuiManager* manager = GetManager();
    if (IsEnabled() && !m_disabled)
    {
        if (m_normalBlitter == nullptr)
            m_normalBlitter = manager->GetStandardOperation();
        if (m_hover)
        {
            Color color =
                manager->GetColor(manager->GetSettingsFile(kStyleFile)->GetString("Selection.Color.Default"));
            color.a = m_pressed ? kPressedAlpha : kHoverAlpha;
            const RectF client = GetClientRectangle();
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
    args.SetHandled(true);
}

void MenuItem::OnMouseDown(MouseButtonEventArgs& args)
{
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
    m_icon->SetIcon(path);
}

std::u16string MenuItem::GetText() const
{
    return m_label->GetText();
}

Label* MenuItem::GetLabel() const
{
    return m_label;
}

Element* MenuItem::Create(ElementXmlContext& context)
{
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
    GC::TraceMember(m_menuItemClick);
    GC::AddRoot(m_label);
}

} // namespace Corvanth
