/*
 * Makes a control's location readable, settable and animatable as a pair of integers. The property
 * converts between the control's float position and PointValue, while its value type compares,
 * parses and interpolates such values. Both directions depend on the control being attached.
 */
#include "gui/LocationProperty.h"

#include "gui/Control.h"
#include "gui/ParseIntPair.h"

namespace Corvanth
{

bool PointValueType::EqualsTyped(PointValue* value1, PointValue* value2)
{
    const PointI a = value1->Get();
    const PointI b = value2->Get();
    return a.x == b.x && a.y == b.y;
}

PointValue* PointValueType::ParseTyped(std::string_view text)
{
    return GC::New<PointValue>(ParseIntPair(text));
}

PointValue* PointValueType::InterpolateTyped(PointValue* value1, PointValue* value2, float t)
{
    const PointI from = value1->Get();
    const PointI to = value2->Get();
    // Each axis is handled alone; a component that interpolates to -2.5 becomes -2, not -3.
    const auto component = [t](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(
            InterpolateComponent(static_cast<float>(a), static_cast<float>(b), t));
    };
    return GC::New<PointValue>(PointI{component(from.x, to.x), component(from.y, to.y)});
}

// The value type is created once per property and kept alive by Trace.
LocationProperty::LocationProperty(Control* control)
    : m_control(control), m_valueType(GC::New<PointValueType>())
{
}

void LocationProperty::Trace()
{
    GC::AddRoot(m_control);
    GC::AddRoot(m_valueType);
}

PointValue* LocationProperty::CreateValue()
{
    if (!m_control->IsAttached())
        return GC::New<PointValue>(PointI{});
    // A location of 10.7 reads as 10, so reading a value and applying it again drops the fraction.
    const PointF location = m_control->GetLocation();
    return GC::New<PointValue>(
        PointI{static_cast<std::int32_t>(location.x), static_cast<std::int32_t>(location.y)});
}

void LocationProperty::ApplyValue(PointValue* value)
{
    if (!m_control->IsAttached())
        return;
    const PointI point = value->Get();
    m_control->SetLocation(PointF{static_cast<float>(point.x), static_cast<float>(point.y)});
}

} // namespace Corvanth
