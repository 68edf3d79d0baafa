#pragma once
// The failure of a script or of a class binding. Like the binding's argument checks, it does not
// record a last error text.

#include <stdexcept>
#include <string>

namespace Corvanth::Script
{

class ScriptError : public std::runtime_error
{
public:
    explicit ScriptError(const std::string& message);
};

} // namespace Corvanth::Script
