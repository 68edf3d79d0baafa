/*
 * Joins a text label to the skin decoration painted behind it. The decoration supplies the side
 * insets of the text and the least height, while the manager and the icon's blitter come from the
 * label. When the decoration changes, the label goes through its text-change handling, so the new
 * insets reach the layout.
 */
#include "gui/controls/SLabel.h"

#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/controls/ToolTip.h"

#include <algorithm>

namespace Corvanth
{

namespace
{

constexpr float kToolTipGap = 5.0f;
constexpr float kTextTop = 4.0f;

} // namespace

SLabel::SLabel(ContainerControl* parent) : Label(parent)
{
    SetFlag(Transparent, true);
}

SLabel::SLabel(ContainerControl* parent, std::uint32_t width) : Label(parent, width)
{
    SetFlag(Transparent, true);
}

SizeF SLabel::MeasureContent(const SizeF& available)
{
    SizeF size = Label::MeasureContent(available);
    // The plate sets a lower bound only: with a minimum of 24, a text 18 high gives 24 and one 40
    // high stays at 40.
    size.height = std::max(size.height, GetMinimumHeight());
    return size;
}

void SLabel::ShowToolTip(ToolTipPopup* toolTip)
{
    // Only a ToolTip can be anchored to the label; another kind of popup, or null, fails the cast
    // and goes to the base class.
    if (auto* tip = dynamic_cast<ToolTip*>(toolTip))
        ToolTip::SetAnchor(tip, this, kToolTipGap);
    else
        Label::ShowToolTip(toolTip);
}

void SLabel::PaintBackground(Painter* painter)
{
    PaintDecoration(painter, std::max(GetClientWidth(), 0.0f));
}

void SLabel::GetTextInsets(float& left, float& right) const
{
    // The plate pieces are a cache filled on first use, also by this query.
    const_cast<SLabel*>(this)->GetDecorationInsets(left, right);
}

void SLabel::GetTextTop(float& top) const
{
    const_cast<SLabel*>(this)->LoadImages();
    top = kTextTop;
}

RenderOperation* SLabel::GetIconBlitter()
{
    return Label::GetBlitter();
}

RenderOperation* SLabel::GetDecorationBlitter()
{
    return GetManager()->GetStandardOperation();
}

GuiManager* SLabel::GetManager()
{
    return Label::GetManager();
}

const GuiManager* SLabel::GetManager() const
{
    return Label::GetManager();
}

void SLabel::OnDecorationChanged()
{
    // The insets move the text as a text change would: measured and wrapped again.
    Label::OnTextChanged();
}

Element* SLabel::Create(ElementXmlContext& context)
{
    auto* parent = dynamic_cast<ContainerControl*>(context.GetContainer());
    // A negative width becomes 0 before the cast; -1 would otherwise turn into 4294967295.
    if (context.HasWidth())
        return GC::New<SLabel>(parent, static_cast<std::uint32_t>(std::max(context.GetWidthInt(), 0)));
    return GC::New<SLabel>(parent);
}

void SLabel::ReadXml(ElementXmlContext& context)
{
    Label::ReadAttributesFromXml(context);
    context.Get<SLabel>()->SkinDecoration::ReadXml(context);
}

void SLabel::Trace()
{
    // Each base has a Trace of its own, so both must be called, or the references of the one left
    // out go unreported.
    Label::Trace();
    SkinDecoration::Trace();
}

} // namespace Corvanth
