#pragma once
// The "ColorMatrix" property of a blittable control: the colour matrix it is drawn through. A
// value applied to an attached control becomes the manager's blitter for that matrix. Reading it
// gives the identity whatever the control shows: the control keeps only its blitter, not the
// matrix. Main thread only.

#include "gui/AnimatableProperty.h"
#include "platform/math/Matrix4.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class Blittable;
class Control;

class ColorMatrixValue final : public TypedPropertyValue<Matrix4>
{
public:
    explicit ColorMatrixValue(const Matrix4& matrix) : TypedPropertyValue<Matrix4>(matrix) {}

    std::string_view GetTypeName() const override { return "ColorMatrixValue"; }
    std::size_t GetSize() const override { return sizeof(ColorMatrixValue); }

protected:
    ~ColorMatrixValue() override = default;
};

class ColorMatrixValueType final : public TypedPropertyValueType<ColorMatrixValue>
{
public:
    std::string_view GetTypeName() const override { return "ColorMatrixValueType"; }
    std::size_t GetSize() const override { return sizeof(ColorMatrixValueType); }

protected:
    ~ColorMatrixValueType() override = default;

    bool EqualsTyped(ColorMatrixValue* value1, ColorMatrixValue* value2) override;
    // A colour-effect text, converted for an sRGB context when one is current.
    ColorMatrixValue* ParseTyped(std::string_view text) override;
    ColorMatrixValue* InterpolateTyped(ColorMatrixValue* value1, ColorMatrixValue* value2, float t) override;
};

class ColorMatrixProperty final : public TypedAnimatableProperty<ColorMatrixValue>
{
public:
    ColorMatrixProperty(Control* control, Blittable* blittable);

    std::string_view GetTypeName() const override { return "ColorMatrixProperty"; }
    std::size_t GetSize() const override { return sizeof(ColorMatrixProperty); }
    void Trace() override;

protected:
    ~ColorMatrixProperty() override = default;

    ColorMatrixValue* CreateValue() override;
    // Only while the control is attached; its manager gives the blitter (the identity the
    // default one).
    void ApplyValue(ColorMatrixValue* value) override;
    PropertyValueType* GetTypedValueType() override { return m_valueType; }

private:
    Blittable* m_blittable;
    Control* m_control;
    Matrix4 m_matrix;
    ColorMatrixValueType* m_valueType;
};

} // namespace Corvanth
