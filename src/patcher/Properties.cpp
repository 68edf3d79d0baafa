/*
 * Keeps name and value pairs in a multimap and answers whether an exact pair is among them.
 */
#include "patcher/Properties.h"

#include <stdexcept>

namespace Corvanth::Patcher
{

Properties::~Properties() = default;

void Properties::AddSystemProperties(Properties& properties)
{
    // Add takes the value first, then the name.
    properties.Add("Disabled", "Debugging");
    properties.Add("x86_64", "CPU");
    properties.Add("64", "CPU Bits");
    properties.Add("Little", "Endianness");
    properties.Add("Linux", "Platform");
}

void Properties::Add(const std::string& value, const std::string& name)
{
    // The test precedes the insertion, so a refused value leaves the map unchanged.
    if (value.find_first_of(";,") != std::string::npos)
        throw std::invalid_argument("value: Invalid (may have used , or ;).");
    m_values.emplace(name, value);
}

bool Properties::Contains(std::string_view name, std::string_view value) const
{
    // Only the entries under this name are compared.
    auto [first, last] = m_values.equal_range(name);
    for (auto it = first; it != last; ++it)
        if (it->second == value)
            return true;
    return false;
}

} // namespace Corvanth::Patcher
