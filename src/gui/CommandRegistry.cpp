/*
 * Keeps command entries by name in one shared map that the other methods reach through Entries.
 */
#include "gui/CommandRegistry.h"

namespace Corvanth
{

std::map<std::string, CommandRegistryEntry, std::less<>>& CommandRegistry::Entries()
{
    // Built on the first call, so registration during static initialisation finds it ready.
    static std::map<std::string, CommandRegistryEntry, std::less<>> entries;
    return entries;
}

void CommandRegistry::Set(std::string name, const CommandRegistryEntry& entry)
{
    Entries()[std::move(name)] = entry;
}

void CommandRegistry::Remove(std::string_view name)
{
    auto& entries = Entries();
    if (auto found = entries.find(name); found != entries.end())
        entries.erase(found);
}

bool CommandRegistry::Contains(std::string_view name)
{
    return Find(name) != nullptr;
}

const CommandRegistryEntry* CommandRegistry::Find(std::string_view name)
{
    auto& entries = Entries();
    auto found = entries.find(name);
    // The pointer leads into the map: it holds until that name is removed, and a later Set changes
    // the entry behind it.
    return found == entries.end() ? nullptr : &found->second;
}

} // namespace Corvanth
