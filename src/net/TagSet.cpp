/*
 * Keeps a list of distinct names, compared exactly; AddTag and RemoveTag call OnTagsChanged only
 * after a real change, so an override already sees the new list.
 */
#include "net/TagSet.h"

#include <algorithm>

namespace Corvanth
{

bool TagSet::HasTag(std::string_view name) const
{
    return std::find(m_tags.begin(), m_tags.end(), name) != m_tags.end();
}

void TagSet::AddTag(std::string_view name)
{
    if (HasTag(name))
        return;
    m_tags.emplace_back(name);
    OnTagsChanged();
}

void TagSet::RemoveTag(std::string_view name)
{
    const auto found = std::find(m_tags.begin(), m_tags.end(), name);
    if (found == m_tags.end())
        return;
    m_tags.erase(found);
    OnTagsChanged();
}

} // namespace Corvanth
