/*
 * Hands the message to std::runtime_error, whose what() returns it.
 */
#include "script/machine/ScriptError.h"

namespace Corvanth::Script
{

ScriptError::ScriptError(const std::string& message) : std::runtime_error(message) {}

} // namespace Corvanth::Script
