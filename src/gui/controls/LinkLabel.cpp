/*
 * Draws a label in one of two colours and turns left clicks into LinkClick. Paint works out
 * whether the link is hot and stores that in m_hot, ApplyColor turns it into a blitter, and
 * ApplyStyle repeats that step after the base style.
 */
#include "gui/controls/LinkLabel.h"

#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"

namespace Corvanth
{

LinkLabel::LinkLabel(ContainerControl* parent) : Label(parent) {}

void LinkLabel::ApplyStyle()
{
    Label::ApplyStyle();
    ApplyColor();
}

std::string_view LinkLabel::GetTypeName() const
{
    return "LinkLabel";
}

void LinkLabel::ApplyColor()
{
    if (m_hot)
        SetTextColor(188.0f / 255.0f, 231.0f / 255.0f, 241.0f / 255.0f);
    else
        SetTextColor(153.0f / 255.0f, 217.0f / 255.0f, 234.0f / 255.0f);
}

void LinkLabel::Paint(Painter* painter)
{
    bool hot = false;
    if (IsAttached())
    {
        const GuiManager* manager = GetManager();
        hot = manager->GetHoveredElement() == this || manager->GetFocusedElement() == this;
    }
    // The blitter is replaced only when the state flips, before the base class draws, so the new
    // colour shows in this same frame.
    if (hot != m_hot)
    {
        m_hot = hot;
        ApplyColor();
    }
    Label::Paint(painter);
}

void LinkLabel::OnClick(MouseButtonEventArgs& args)
{
    if (args.GetButton() != 0)
    {
        Label::OnClick(args);
        return;
    }
    // The base OnClick is not called on this path, so a left click raises LinkClick alone.
    EventArgs linkArgs;
    OnLinkClick(linkArgs);
    args.MarkHandled();
}

void LinkLabel::OnMouseDown(MouseButtonEventArgs& args)
{
    if (args.GetButton() == 0)
        args.MarkHandled();
    Label::OnMouseDown(args);
}

void LinkLabel::OnLinkClick(EventArgs& args)
{
    m_linkClick.Raise(this, args);
}

Element* LinkLabel::CreateFromXml(ElementXmlContext& context)
{
    return GC::New<LinkLabel>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void LinkLabel::Trace()
{
    Label::Trace();
    GC::TraceMember(m_linkClick);
}

} // namespace Corvanth
