#pragma once
// The windows' one way to take their controls from a loaded layout: by name and type, failing
// at construction with "Layout '<path>' has no <Type> named '<name>'." when the layout lacks the
// control or gives it another type. Main thread.

#include "core/Exceptions.h"
#include "gui/ElementXmlContext.h"

#include <string>
#include <string_view>

namespace Corvanth
{

class Button;
class CheckBox;
class Control;
class Form;
class HScrollBar;
class Label;
class ListBox;
class QuickAccessCollection;
class QuickAccessTarget;
class QuickAccessZone;
class RadioBox;
class SButton;
class SForm;
class TextBox;

// The type's name in the failure text; windows that fetch other types add their own.
template <typename T>
inline constexpr const char* kControlTypeName = "Element";
template <>
inline constexpr const char* kControlTypeName<Control> = "Control";
template <>
inline constexpr const char* kControlTypeName<Button> = "Button";
template <>
inline constexpr const char* kControlTypeName<Form> = "Form";
template <>
inline constexpr const char* kControlTypeName<Label> = "Label";
template <>
inline constexpr const char* kControlTypeName<ListBox> = "ListBox";
template <>
inline constexpr const char* kControlTypeName<TextBox> = "TextBox";
template <>
inline constexpr const char* kControlTypeName<CheckBox> = "CheckBox";
template <>
inline constexpr const char* kControlTypeName<RadioBox> = "RadioBox";
template <>
inline constexpr const char* kControlTypeName<HScrollBar> = "HScrollBar";
template <>
inline constexpr const char* kControlTypeName<SForm> = "SForm";
template <>
inline constexpr const char* kControlTypeName<QuickAccessCollection> = "QuickAccessCollection";
template <>
inline constexpr const char* kControlTypeName<QuickAccessTarget> = "QuickAccessTarget";
template <>
inline constexpr const char* kControlTypeName<QuickAccessZone> = "QuickAccessZone";
template <>
inline constexpr const char* kControlTypeName<SButton> = "SButton";

[[noreturn]] void ThrowMissingControl(std::string_view layoutPath, std::string_view typeName,
                                      std::string_view name);

template <typename T>
T* FetchControl(const ElementKeyMap& keys, std::string_view layoutPath, std::string_view name)
{
    const auto found = keys.find(name);
    T* control = found != keys.end() ? dynamic_cast<T*>(found->second) : nullptr;
    if (control == nullptr)
        ThrowMissingControl(layoutPath, kControlTypeName<T>, name);
    return control;
}

} // namespace Corvanth
