/*
 * Stores a window's controller as a tag value on its form and reads it back from there, so that a
 * control can be found by name starting from the element that holds the windows.
 */
#include "WindowAnchor.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Control.h"

namespace Corvanth
{
namespace
{

const TagKey kWindowControllerTag("Window Controller");

} // namespace

Element* WindowController::FindControl(std::string_view name) const
{
    const auto found = m_keys.find(name);
    return found != m_keys.end() ? found->second : nullptr;
}

void WindowController::Trace()
{
    for (const auto& [name, element] : m_keys)
        GC::AddRoot(element);
}

void AnchorToForm(Control* form, WindowController* controller)
{
    if (form == nullptr)
        ThrowNullPointerException("form");
    form->SetTagValue(kWindowControllerTag, controller);
}

WindowController* GetFormController(Element* form)
{
    // An element that is no control, a form without the tag and a tag value of another type all
    // answer null.
    auto* control = dynamic_cast<Control*>(form);
    if (control == nullptr || !control->GetTagValues().Has(kWindowControllerTag))
        return nullptr;
    return dynamic_cast<WindowController*>(control->GetTagValue(kWindowControllerTag));
}

Element* FindWindowControl(Element* parent, std::string_view name)
{
    if (parent == nullptr)
        return nullptr;
    // Looks at direct children in child order; a window without that name is passed over and the
    // search goes on.
    for (std::size_t index = 0; index < parent->GetChildCount(); ++index)
        if (const WindowController* controller = GetFormController(parent->GetChild(index)))
            if (Element* found = controller->FindControl(name))
                return found;
    return nullptr;
}

} // namespace Corvanth
