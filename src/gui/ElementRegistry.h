#pragma once
// The process-wide table from layout element names ("Button", "HStack") to the create and
// read-attributes functions of GUI classes. Main thread; written only at start-up and shut-down.

#include <map>
#include <string>
#include <string_view>

namespace Corvanth
{

class Element;
class ElementXmlContext;

struct ElementRegistryEntry
{
    // Makes the element as a child of the context's container, or answers null.
    Element* (*create)(ElementXmlContext& context) = nullptr;
    // Reads the class's own attributes into the context's element.
    void (*readAttributes)(ElementXmlContext& context) = nullptr;
};

class ElementRegistry
{
public:
    // Names compare byte-wise, case-sensitive; several names may share one entry.
    static void Set(std::string name, const ElementRegistryEntry& entry);
    static void Remove(std::string_view name);
    static bool Contains(std::string_view name);
    // Null when the name is not registered.
    static const ElementRegistryEntry* Find(std::string_view name);

private:
    static std::map<std::string, ElementRegistryEntry, std::less<>>& Entries();
};

} // namespace Corvanth
