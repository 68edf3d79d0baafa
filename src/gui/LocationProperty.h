#pragma once
// The "Location" property of a control: its position as a pair of integers, truncated towards
// zero. A detached control reads (0, 0) and ignores values. Main thread only.

#include "gui/AnimatableProperty.h"
#include "platform/math/PointI.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class Control;

class PointValue final : public TypedPropertyValue<PointI>
{
public:
    explicit PointValue(const PointI& point) : TypedPropertyValue<PointI>(point) {}

    std::string_view GetTypeName() const override { return "PointValue"; }
    std::size_t GetSize() const override { return sizeof(PointValue); }

protected:
    ~PointValue() override = default;
};

class PointValueType final : public TypedPropertyValueType<PointValue>
{
public:
    std::string_view GetTypeName() const override { return "PointValueType"; }
    std::size_t GetSize() const override { return sizeof(PointValueType); }

protected:
    ~PointValueType() override = default;

    bool EqualsTyped(PointValue* value1, PointValue* value2) override;
    // "x,y".
    PointValue* ParseTyped(std::string_view text) override;
    // Each component interpolated as a float, then truncated towards zero.
    PointValue* InterpolateTyped(PointValue* value1, PointValue* value2, float t) override;
};

class LocationProperty final : public TypedAnimatableProperty<PointValue>
{
public:
    explicit LocationProperty(Control* control);

    std::string_view GetTypeName() const override { return "LocationProperty"; }
    std::size_t GetSize() const override { return sizeof(LocationProperty); }
    void Trace() override;

protected:
    ~LocationProperty() override = default;

    PointValue* CreateValue() override;
    void ApplyValue(PointValue* value) override;
    PropertyValueType* GetTypedValueType() override { return m_valueType; }

private:
    Control* m_control;
    PointValueType* m_valueType;
};

} // namespace Corvanth
