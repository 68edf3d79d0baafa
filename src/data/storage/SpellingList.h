#pragma once
// The respellings of one language document: string keys Name[source] whose text replaces the
// source spelling. Transient; main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class StorageObject;

class SpellingList
{
public:
    SpellingList(StorageObject* object, const std::vector<std::string>& names);

    // The sources in key order, each once; with ownOnly false the ancestors' follow.
    std::vector<std::string> GetSources(bool ownOnly) const;
    std::u16string GetReplacement(std::string_view source) const;

private:
    std::string m_prefix;
    std::string m_suffix;
    StorageObject* m_object;
};

} // namespace Corvanth
