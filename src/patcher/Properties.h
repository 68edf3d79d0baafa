#pragma once
// Named text properties that describe the machine, for the manifest's restrictions. Filled once by
// the engine that owns it and read on the engine's worker thread.

#include <map>
#include <string>
#include <string_view>

namespace Corvanth::Patcher
{

class Properties
{
public:
    virtual ~Properties();

    // The properties of this system: debugging, processor, endianness and platform.
    static void AddSystemProperties(Properties& properties);

    // Adds the pair; one name may carry several values. Values never hold ";" or ",".
    void Add(const std::string& value, const std::string& name);
    // True when the exact pair is present (case-sensitive).
    bool Contains(std::string_view name, std::string_view value) const;

private:
    std::multimap<std::string, std::string, std::less<>> m_values;
};

} // namespace Corvanth::Patcher
