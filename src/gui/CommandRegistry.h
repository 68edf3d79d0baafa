#pragma once
// The process-wide table from layout command names ("If", "Set") to the create and read functions
// of command classes; other names in a script are actions. Main thread; written only at start-up
// and shut-down.

#include <map>
#include <string>
#include <string_view>

namespace Corvanth
{

class CommandXmlContext;
class LayoutCommand;

struct CommandRegistryEntry
{
    // A new command on the collected heap, or null.
    LayoutCommand* (*create)() = nullptr;
    void (*read)(CommandXmlContext& context) = nullptr;
};

class CommandRegistry
{
public:
    static void Set(std::string name, const CommandRegistryEntry& entry);
    static void Remove(std::string_view name);
    static bool Contains(std::string_view name);
    // Null when the name is not registered.
    static const CommandRegistryEntry* Find(std::string_view name);

private:
    static std::map<std::string, CommandRegistryEntry, std::less<>>& Entries();
};

} // namespace Corvanth
