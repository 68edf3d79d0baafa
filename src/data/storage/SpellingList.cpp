/*
 * Lists the source spellings found in an object's text keys and reads the replacement for each.
 * The constructor fixes the framing around a source, GetSources strips it from matching keys, and
 * GetReplacement puts it back to form the key, so a listed source can be passed straight to it.
 */
#include "SpellingList.h"

#include "KeyPath.h"
#include "StorageObject.h"
#include "ValueType.h"

#include <algorithm>

namespace Corvanth
{

SpellingList::SpellingList(StorageObject* object, const std::vector<std::string>& names) : m_object(object)
{
    AppendKeyMapNames(object, names, m_prefix, m_suffix);
}

std::vector<std::string> SpellingList::GetSources(bool ownOnly) const
{
    const TextValueType descriptor;
    std::vector<std::string> sources;
    for (StorageObject* current = m_object; current != nullptr; current = current->GetParent())
    {
        for (std::size_t index = 0; index < descriptor.GetOwnKeyCount(current); ++index)
        {
            const std::string key = descriptor.GetOwnKeyAt(current, index);
            if (key.size() < m_prefix.size() + m_suffix.size() || !key.starts_with(m_prefix) ||
                !key.ends_with(m_suffix))
                continue;
            std::string source = key.substr(m_prefix.size(), key.size() - m_prefix.size() - m_suffix.size());
            // A source found again in an ancestor keeps its earlier place. The search is linear,
            // so the cost grows with the square of the list's length.
            if (std::find(sources.begin(), sources.end(), source) == sources.end())
                sources.push_back(std::move(source));
        }
        if (ownOnly)
            break;
    }
    return sources;
}

std::u16string SpellingList::GetReplacement(std::string_view source) const
{
    std::u16string replacement;
    TextValueType().Get(m_object, m_prefix + std::string(source) + m_suffix, replacement);
    return replacement;
}

} // namespace Corvanth
