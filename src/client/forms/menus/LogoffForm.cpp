/*
 * Builds the log-off window from its layout, under the given container.
 */
#include "LogoffForm.h"

#include "gui/Element.h"

namespace Corvanth
{

void LogoffForm::Open(Element* container)
{
    Element::FromFile(kLayoutPath, container);
}

} // namespace Corvanth
