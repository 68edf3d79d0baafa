/*
 * Builds the failure text for the FetchControl template, which returns its control unchecked after
 * this call because it cannot return.
 */
#include "FetchControl.h"

namespace Corvanth
{

void ThrowMissingControl(std::string_view layoutPath, std::string_view typeName, std::string_view name)
{
    throw RuntimeException("Layout '" + std::string(layoutPath) + "' has no " + std::string(typeName) +
                           " named '" + std::string(name) + "'.");
}

} // namespace Corvanth
