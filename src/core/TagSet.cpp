#include "core/TagSet.h"

#include <algorithm>

namespace Corvanth
{

bool TagSet::HasTag(std::string_view tag) const
{
    return std::find(m_tags.begin(), m_tags.end(), tag) != m_tags.end();
}

void TagSet::AddTag(std::string_view tag)
{
    if (HasTag(tag))
        return;
    m_tags.emplace_back(tag);
    OnTagsChanged(tag);
}

void TagSet::RemoveTag(std::string_view tag)
{
    // Its own scan, not the virtual HasTag: the position is needed to erase.
    const auto found = std::find(m_tags.begin(), m_tags.end(), tag);
    if (found == m_tags.end())
        return;
    m_tags.erase(found);
    OnTagsChanged(tag);
}

void TagSet::OnTagsChanged(std::string_view) {}

void TagSet::FreeTags()
{
    std::vector<std::string>().swap(m_tags);
}

} // namespace Corvanth
