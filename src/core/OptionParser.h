#pragma once
// The command line as a map from option name to parameter ("-datadir path" gives datadir -> path).
// Parsed once at start-up into the process-wide options, which the main thread then queries.

#include <map>
#include <string>

namespace Corvanth
{

class OptionParser
{
public:
    OptionParser() = default;
    // Parses the arguments after the first (the program's own name).
    OptionParser(int argumentCount, const char* const* arguments);

    const std::map<std::string, std::string>& GetOptions() const { return m_options; }

    // The process-wide options: empty from InitGlobal until SetGlobal replaces them.
    static void InitGlobal();
    static void SetGlobal(OptionParser options);
    static bool Has(const std::string& name);
    static std::string Get(const std::string& name);

private:
    std::map<std::string, std::string> m_options;
};

} // namespace Corvanth
