/*
 * Gives its children a fixed 32 x 32 area inside a fixed 36 x 36 square and paints a frame picture
 * behind them. The picture is fetched at the first paint and kept; changing the decorative setting
 * only drops the kept pointer, so the next paint fetches the other picture.
 */
#include "gui/controls/SIconBorder.h"

#include "core/GC.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "platform/image/Image.h"

namespace Corvanth
{

namespace
{

// The icon's side plus the inset on both sides: 32 + 2 * 2 = 36. None of the three is derived from
// the others, so change them together.
constexpr float kSide = 36.0f;
constexpr float kIconSide = 32.0f;
constexpr float kInset = 2.0f;

} // namespace

SIconBorder::SIconBorder(ContainerControl* parent)
{
    SetFlag(PickChildrenOnly, true);
    if (parent != nullptr)
        AddChild(parent, this);
}

SizeF SIconBorder::MeasureOverride(const SizeF&)
{
    MeasureChildren(SizeF{kIconSide, kIconSide});
    return SizeF{kSide, kSide};
}

SizeF SIconBorder::ArrangeOverride(const SizeF&)
{
    ArrangeChildren(SizeF{kIconSide, kIconSide}, PointF{kInset, kInset});
    return SizeF{kSide, kSide};
}

void SIconBorder::PaintBackground(Painter* painter)
{
    GuiManager* manager = GetManager();
    if (m_frame == nullptr)
        m_frame = manager->GetImage(m_decorative ? "Gui/Art/Skin/Borders/IconBorder-Decorative@4x.png"
                                                 : "Gui/Art/Skin/Borders/IconBorder@4x.png");
    painter->DrawImage(m_frame, manager->GetStandardOperation(), PointF{-1.0f, -1.0f});
}

void SIconBorder::SetDecorative(bool decorative)
{
    if (decorative == m_decorative)
        return;
    m_decorative = decorative;
    m_frame = nullptr;
}

Element* SIconBorder::Create(ElementXmlContext& context)
{
    return GC::New<SIconBorder>(dynamic_cast<ContainerControl*>(context.GetContainer()));
}

void SIconBorder::ReadXml(ElementXmlContext& context)
{
    auto* border = context.Get<SIconBorder>();
    context.SetChildContainer(border);
    bool decorative = false;
    if (context.ReadBool("Decorative", decorative))
        border->SetDecorative(decorative);
}

void SIconBorder::Trace()
{
    ContainerControl::Trace();
    // The kept picture is a plain pointer, so it has to be reported to the collector here along
    // with what the base class reports.
    GC::AddRoot(m_frame);
}

} // namespace Corvanth
