#pragma once
// What an animation needs to change one property of a control without knowing its type: the
// property, bound to its control, reads and writes typed values; its value type parses a layout
// text into a value, compares two values and interpolates between them. Values are small
// collectable objects, so that an animation can keep its two end values. Main thread only.

#include "core/GC.h"
#include "core/GCObject.h"

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace Corvanth
{

// A held value; its typed layer copies the value out.
class PropertyValue : public virtual GCObject
{
protected:
    ~PropertyValue() override = default;
};

template <typename T>
class TypedPropertyValue : public PropertyValue
{
public:
    explicit TypedPropertyValue(const T& value) : m_value(value) {}

    virtual T Get() const { return m_value; }

protected:
    ~TypedPropertyValue() override = default;

private:
    T m_value;
};

class PropertyValueType : public virtual GCObject
{
public:
    // True for one object; false when either value is of another class; else compares the values.
    virtual bool Equals(PropertyValue* value1, PropertyValue* value2) = 0;
    virtual PropertyValue* Parse(std::string_view text) = 0;
    // value1 at t 0, value2 at t 1, extrapolated outside; std::invalid_argument
    // "value1/value2: Incorrect type." when either is of another class.
    virtual PropertyValue* Interpolate(PropertyValue* value1, PropertyValue* value2, float t) = 0;

protected:
    ~PropertyValueType() override = default;
};

// The checks shared by every value type; TValue is the type's value class.
template <typename TValue>
class TypedPropertyValueType : public PropertyValueType
{
public:
    bool Equals(PropertyValue* value1, PropertyValue* value2) override
    {
        if (value1 == value2)
            return true;
        auto* typed1 = dynamic_cast<TValue*>(value1);
        auto* typed2 = dynamic_cast<TValue*>(value2);
        return typed1 && typed2 && EqualsTyped(typed1, typed2);
    }
    PropertyValue* Parse(std::string_view text) override { return ParseTyped(text); }
    PropertyValue* Interpolate(PropertyValue* value1, PropertyValue* value2, float t) override
    {
        auto* typed1 = dynamic_cast<TValue*>(value1);
        auto* typed2 = dynamic_cast<TValue*>(value2);
        if (!typed1 || !typed2)
            throw std::invalid_argument("value1/value2: Incorrect type.");
        return InterpolateTyped(typed1, typed2, t);
    }

protected:
    ~TypedPropertyValueType() override = default;

    virtual bool EqualsTyped(TValue* value1, TValue* value2) = 0;
    virtual TValue* ParseTyped(std::string_view text) = 0;
    virtual TValue* InterpolateTyped(TValue* value1, TValue* value2, float t) = 0;
};

class AnimatableProperty : public virtual GCObject
{
public:
    // A new value of the property's current state.
    virtual PropertyValue* GetValue() = 0;
    // std::invalid_argument "value: Incorrect type." for a value of another class; the control
    // is then unchanged.
    virtual void SetValue(PropertyValue* value) = 0;
    virtual PropertyValueType* GetValueType() = 0;

protected:
    ~AnimatableProperty() override = default;
};

template <typename TValue>
class TypedAnimatableProperty : public AnimatableProperty
{
public:
    PropertyValue* GetValue() override { return CreateValue(); }
    void SetValue(PropertyValue* value) override
    {
        auto* typed = dynamic_cast<TValue*>(value);
        if (!typed)
            throw std::invalid_argument("value: Incorrect type.");
        ApplyValue(typed);
    }
    PropertyValueType* GetValueType() override { return GetTypedValueType(); }

protected:
    ~TypedAnimatableProperty() override = default;

    virtual TValue* CreateValue() = 0;
    virtual void ApplyValue(TValue* value) = 0;
    virtual PropertyValueType* GetTypedValueType() = 0;
};

// value1 x (1 - t) + value2 x t with (1 - t) rounded to a float first and the products and the
// sum formed in double precision, so that both end values come out exactly.
inline float InterpolateComponent(float value1, float value2, float t)
{
    const float rest = 1.0f - t;
    return static_cast<float>(static_cast<double>(value2) * t + static_cast<double>(value1) * rest);
}

} // namespace Corvanth
