/*
 * Opens the news page through the shell and falls back to a message box on failure.
 */
#include "OpenNewsPage.h"

#include "client/OpenWithShell.h"
#include "client/WebServiceSettings.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "gui/Element.h"
#include "gui/controls/Form.h"

namespace Corvanth
{
namespace
{

Element* FormOf(Element* element)
{
    // The walk starts at the element itself, so a form is its own answer; without a form above it,
    // the element is returned unchanged.
    for (Element* current = element; current != nullptr; current = current->GetParentElement())
        if (dynamic_cast<Form*>(current) != nullptr)
            return current;
    return element;
}

} // namespace

void OpenNewsPage(Element* asking)
{
    if (asking == nullptr)
        ThrowNullPointerException("asking");
    if (!OpenWithShell(WebServiceSettings::FromEnvironment().GetPageUrl("news")))
        MessageBox::ShowForForm(FormOf(asking), u"Unable to launch a web browser.", 0);
}

} // namespace Corvanth
