/*
 * Joins text box behaviour to a skinned plate, which supplies the background, the side insets and
 * a minimum height. The manager comes from the text box side and also provides the operation that
 * draws the plate. A changed decoration leads back to a new measure, since the minimum height may
 * have changed.
 */
#include "gui/controls/STextBox.h"

#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/ElementXmlContext.h"
#include "gui/GuiManager.h"
#include "platform/image/Image.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

constexpr float kTextTop = 4.0f;
constexpr float kLowestTextBottom = 5.0f;

} // namespace

STextBox::STextBox(ContainerControl* parent, bool multiline) : TextBox(parent, multiline) {}

SizeF STextBox::MeasureOverride(const SizeF& available)
{
    SizeF size = TextBox::MeasureOverride(available);
    size.height = std::max(size.height, GetMinimumHeight());
    return size;
}

void STextBox::PaintBackground(Painter* painter)
{
    // A negative client width is painted as zero.
    PaintDecoration(painter, std::max(GetClientWidth(), 0.0f));
}

void STextBox::GetTextInsets(float& left, float& right) const
{
    // The plate pieces are a cache filled on first use, also by this query.
    const_cast<STextBox*>(this)->GetDecorationInsets(left, right);
}

void STextBox::AdjustVerticalExtent(float& top, float& bottom) const
{
    auto* self = const_cast<STextBox*>(this);
    self->LoadImages();
    Image* middle = self->GetMiddleImage();
    const float middleHeight = middle ? static_cast<float>(middle->GetHeight()) : 0.0f;
    top = kTextTop;
    // A middle piece 24 high gives a bottom of 20; with no piece loaded, 0 - 4 loses to the floor
    // of 5.
    bottom = std::max(kLowestTextBottom, middleHeight - 4.0f);
}

RenderOperation* STextBox::GetIconBlitter()
{
    return GetManager()->GetStandardOperation();
}

RenderOperation* STextBox::GetDecorationBlitter()
{
    return GetManager()->GetStandardOperation();
}

GuiManager* STextBox::GetManager()
{
    return TextBox::GetManager();
}

const GuiManager* STextBox::GetManager() const
{
    return TextBox::GetManager();
}

void STextBox::OnDecorationChanged()
{
    // A box already waiting for a measure picks up the new decoration then.
    if (IsMeasureValid())
        InvalidateMeasure();
}

Element* STextBox::Create(ElementXmlContext& context)
{
    // Read here and not in ReadXml because the constructor needs it.
    bool multiline = false;
    context.ReadBool("Multiline", multiline);
    return GC::New<STextBox>(dynamic_cast<ContainerControl*>(context.GetContainer()), multiline);
}

void STextBox::ReadXml(ElementXmlContext& context)
{
    auto* box = context.Get<STextBox>();
    TextBox::ReadXml(context, box);
    box->SkinDecoration::ReadXml(context);
}

void STextBox::Trace()
{
    TextBox::Trace();
    SkinDecoration::Trace();
}

} // namespace Corvanth
