/*
 * Lets an animation blend the colour matrix that an element is drawn through. The value type makes
 * and mixes matrices; the property turns an applied one into a blitter through the control's
 * manager and hands it to the element.
 */
#include "gui/ColorMatrixProperty.h"

#include "gui/Blittable.h"
#include "gui/Control.h"
#include "gui/GuiManager.h"
#include "platform/color/ColorEffect.h"

namespace Corvanth
{

bool ColorMatrixValueType::EqualsTyped(ColorMatrixValue* value1, ColorMatrixValue* value2)
{
    // Exact comparison, with no tolerance for rounding.
    return value1->Get().m == value2->Get().m;
}

ColorMatrixValue* ColorMatrixValueType::ParseTyped(std::string_view text)
{
    Matrix4 matrix;
    ColorEffect::ParseForContext(matrix, text);
    return GC::New<ColorMatrixValue>(matrix);
}

ColorMatrixValue* ColorMatrixValueType::InterpolateTyped(ColorMatrixValue* value1, ColorMatrixValue* value2,
                                                         float t)
{
    const Matrix4 from = value1->Get();
    const Matrix4 to = value2->Get();
    Matrix4 result;
    // Each element is blended on its own: from 1 to 0 at t 0.25 gives 0.75.
    for (std::size_t i = 0; i < result.m.size(); ++i)
        result[i] = InterpolateComponent(from[i], to[i], t);
    return GC::New<ColorMatrixValue>(result);
}

ColorMatrixProperty::ColorMatrixProperty(Control* control, Blittable* blittable)
    : m_blittable(blittable), m_control(control), m_matrix(Matrix4::Identity()),
      m_valueType(GC::New<ColorMatrixValueType>())
{
}

void ColorMatrixProperty::Trace()
{
    GC::AddRoot(m_control);
    GC::AddRoot(m_valueType);
}

ColorMatrixValue* ColorMatrixProperty::CreateValue()
{
    return GC::New<ColorMatrixValue>(m_matrix);
}

void ColorMatrixProperty::ApplyValue(ColorMatrixValue* value)
{
    // A detached control has no manager to make the blitter; the value is dropped.
    if (!m_control->IsAttached())
        return;
    // The manager is asked for anew on each call, not kept, so the blitter comes from the one the
    // control reports now.
    m_blittable->SetBlitter(m_control->GetManager()->GetBlitter(value->Get()));
}

} // namespace Corvanth
