/*
 * Turns the argument array into a name-to-parameter map and answers queries from one process-wide
 * instance. A parser is built first, then moved into that instance by SetGlobal; Has and Get read
 * only the instance. Malformed input and failed queries are reported by exceptions.
 */
#include "core/OptionParser.h"

#include "core/Exceptions.h"
#include "core/Text.h"

#include <stdexcept>
#include <utility>

namespace Corvanth
{

namespace
{

OptionParser& GlobalOptions()
{
    static OptionParser options;
    return options;
}

void CheckName(const std::string& name)
{
    if (name.empty())
        throw std::invalid_argument("name: Must not be empty.");
}

} // namespace

OptionParser::OptionParser(int argumentCount, const char* const* arguments)
{
    for (int position = 1; position < argumentCount; ++position)
    {
        // A null argument becomes an empty string, which the next test rejects.
        std::string argument = arguments[position] ? arguments[position] : "";
        if (argument.empty() || argument[0] != '-')
            throw CommandLineException("Parameter not associated with an option.");
        std::string name = argument.substr(1);
        if (name.empty())
            throw CommandLineException("Parameter name must not be empty.");
        if (m_options.count(name))
            throw CommandLineException("Duplicate parameter name.");
        std::string parameter;
        if (position + 1 < argumentCount)
        {
            const char* next = arguments[position + 1] ? arguments[position + 1] : "";
            // A value starting with '-' is taken as the next option, so "-x -5" stores x with no
            // parameter and then an option named 5. An empty argument is consumed here as an empty
            // parameter.
            if (next[0] != '-')
            {
                parameter = next;
                ++position;
            }
        }
        m_options.emplace(std::move(name), std::move(parameter));
    }
}

void OptionParser::InitGlobal()
{
    GlobalOptions().m_options.clear();
}

void OptionParser::SetGlobal(OptionParser options)
{
    GlobalOptions() = std::move(options);
}

bool OptionParser::Has(const std::string& name)
{
    CheckName(name);
    return GlobalOptions().m_options.count(name) != 0;
}

std::string OptionParser::Get(const std::string& name)
{
    CheckName(name);
    const auto& options = GlobalOptions().m_options;
    auto found = options.find(name);
    if (found == options.end())
        throw CommandLineException(ReplaceAll(std::string_view("Option '{0}' not set."), "{0}", name));
    // An option given without a parameter is stored with an empty string, so Has returns true for
    // it while Get throws.
    if (found->second.empty())
        throw CommandLineException("Option has no parameter.");
    return found->second;
}

} // namespace Corvanth
