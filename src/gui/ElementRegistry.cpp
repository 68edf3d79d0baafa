/*
 * Keeps the name table that CreateFromXml consults for each layout tag; Element::Register and
 * Unregister are thin fronts for it.
 */
#include "gui/ElementRegistry.h"

#include "gui/Element.h"

namespace Corvanth
{

std::map<std::string, ElementRegistryEntry, std::less<>>& ElementRegistry::Entries()
{
    // Built on first use, so registering works even from another static initialiser.
    static std::map<std::string, ElementRegistryEntry, std::less<>> entries;
    return entries;
}

void ElementRegistry::Set(std::string name, const ElementRegistryEntry& entry)
{
    // Registering a name again replaces its entry.
    Entries()[std::move(name)] = entry;
}

void ElementRegistry::Remove(std::string_view name)
{
    auto& entries = Entries();
    if (auto found = entries.find(name); found != entries.end())
        entries.erase(found);
}

bool ElementRegistry::Contains(std::string_view name)
{
    return Find(name) != nullptr;
}

const ElementRegistryEntry* ElementRegistry::Find(std::string_view name)
{
    auto& entries = Entries();
    auto found = entries.find(name);
    // The pointer leads into the map: adding other names leaves it valid, removing this one does
    // not.
    return found == entries.end() ? nullptr : &found->second;
}

void Element::Register(std::string name, Element* (*create)(ElementXmlContext&),
                       void (*readAttributes)(ElementXmlContext&))
{
    ElementRegistry::Set(std::move(name), {create, readAttributes});
}

void Element::Unregister(std::string_view name)
{
    ElementRegistry::Remove(name);
}

} // namespace Corvanth
