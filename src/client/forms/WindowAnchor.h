#pragma once
// Keeps a window's controller alive exactly as long as its form: the controller is stored under
// a tag of the form, so the handlers of the window's own buttons (which hold the controller only
// weakly) work while the window is shown, and the controller goes with the form. The controller
// keeps its layout's names, so that its controls can be found by name later. Main thread.

#include "core/TagValue.h"
#include "gui/ElementXmlContext.h"

#include <string_view>

namespace Corvanth
{

class Control;
class Element;

// The base of window controllers kept by their forms.
class WindowController : public TagValue
{
public:
    explicit WindowController(const ElementKeyMap& keys) : m_keys(keys) {}

    // The element of that name in the window's layout, or null.
    Element* FindControl(std::string_view name) const;

    void Trace() override;

protected:
    ~WindowController() override = default;

private:
    ElementKeyMap m_keys;
};

void AnchorToForm(Control* form, WindowController* controller);
// The controller of a form, or null.
WindowController* GetFormController(Element* form);
// The named control of the first window under the parent whose layout has that name, or null.
Element* FindWindowControl(Element* parent, std::string_view name);

} // namespace Corvanth
