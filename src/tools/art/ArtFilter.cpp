#include "ArtFilter.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "media/art/ArtDatabase.h"

#include <algorithm>
#include <set>

namespace Corvanth
{

ArtFilter::ArtFilter()
{
    ApplyAndRaise();
}

void ArtFilter::RequireKeyword(const char* keyword)
{
    if (keyword == nullptr)
        ThrowNullPointerException("keyword");
    m_requiredKeywords.emplace_back(keyword);
    ApplyAndRaise();
}

void ArtFilter::AddTag(std::int32_t tagId)
{
    if (IsSelected(tagId))
        return;
    m_selectedTags.push_back(tagId);
    ApplyAndRaise();
}

void ArtFilter::RemoveTag(std::int32_t tagId)
{
    const auto found = std::find(m_selectedTags.begin(), m_selectedTags.end(), tagId);
    if (found == m_selectedTags.end())
        return;
    m_selectedTags.erase(found);
    ApplyAndRaise();
}

void ArtFilter::ReplaceTag(std::int32_t newTagId, std::int32_t oldTagId)
{
    if (newTagId == oldTagId)
        return;
    const auto old = std::find(m_selectedTags.begin(), m_selectedTags.end(), oldTagId);
    if (old == m_selectedTags.end())
        return;
    if (IsSelected(newTagId))
        m_selectedTags.erase(old);
    else
        *old = newTagId;
    ApplyAndRaise();
}

void ArtFilter::Clear()
{
    if (!IsActive())
        return;
    m_selectedTags.clear();
    m_text.clear();
    ApplyAndRaise();
}

void ArtFilter::SetText(const std::u16string& text)
{
    std::u16string trimmed = text.empty() ? text : Trim(text);
    if (trimmed == m_text)
        return;
    m_text = std::move(trimmed);
    ApplyAndRaise();
}

void ArtFilter::Refresh()
{
    ApplyAndRaise();
}

void ArtFilter::ComputeTagGroups(std::vector<ArtTagGroup>& groups, std::optional<std::int32_t> excludedTagId) const
{
    std::vector<std::int32_t> matches;
    Apply(matches, groups, excludedTagId);
}

bool ArtFilter::Matches(std::int32_t artId, std::optional<std::int32_t> excludedTagId, bool& hiddenDeprecated) const
{
    return Matches(ArtDatabase::GetEntry(artId), ToLowerAscii(m_text), excludedTagId, hiddenDeprecated);
}

bool ArtFilter::Matches(const ArtEntry& entry, const std::u16string& loweredText,
                        std::optional<std::int32_t> excludedTagId, bool& hiddenDeprecated) const
{
    if (entry.filename.empty() || !entry.HasSize())
        return false;
    if (!loweredText.empty())
    {
        bool found = false;
        for (std::int32_t tagId : entry.GetTags())
            if (ToLowerAscii(ArtDatabase::GetTag(tagId).GetText()).find(loweredText) != std::u16string::npos)
            {
                found = true;
                break;
            }
        if (!found && ToLowerAscii(entry.description).find(loweredText) == std::u16string::npos)
            return false;
    }
    for (const std::string& keyword : m_requiredKeywords)
        if (!ArtDatabase::HasAnyTag(keyword.c_str(), entry))
            return false;
    bool deprecatedSelected = false;
    for (std::int32_t tagId : m_selectedTags)
    {
        // An excluded tag is not tested, but a deprecated one still lets deprecated art through.
        if (ArtDatabase::GetTag(tagId).Contains(kDeprecatedKeyword))
        {
            deprecatedSelected = true;
            continue;
        }
        if (excludedTagId == tagId)
            continue;
        if (!ArtDatabase::MatchesTag(entry, tagId))
            return false;
    }
    if (deprecatedSelected)
        return true;
    if (ArtDatabase::HasAnyTag(kDeprecatedKeyword, entry))
    {
        hiddenDeprecated = true;
        return false;
    }
    return true;
}

void ArtFilter::Apply(std::vector<std::int32_t>& matches, std::vector<ArtTagGroup>& groups,
                      std::optional<std::int32_t> excludedTagId) const
{
    matches.clear();
    groups.clear();
    std::set<std::int32_t> offered;
    const std::u16string loweredText = ToLowerAscii(m_text);
    bool hiddenDeprecated = false;
    for (std::int32_t artId : ArtDatabase::GetFixedIds())
    {
        const ArtEntry& entry = ArtDatabase::GetEntry(artId);
        if (!Matches(entry, loweredText, excludedTagId, hiddenDeprecated))
            continue;
        matches.push_back(artId);
        offered.insert(entry.GetTags().begin(), entry.GetTags().end());
    }
    if (hiddenDeprecated)
        for (std::int32_t tagId : ArtDatabase::GetTagIds())
            if (ArtDatabase::GetTag(tagId).Contains(kDeprecatedKeyword))
                offered.insert(tagId);
    for (std::int32_t tagId : m_selectedTags)
        if (excludedTagId != tagId)
            offered.erase(tagId);

    for (std::int32_t tagId : offered)
    {
        const ArtTag& tag = ArtDatabase::GetTag(tagId);
        if (tag.hints.size() == 1 &&
            std::find(m_requiredKeywords.begin(), m_requiredKeywords.end(), tag.hints.front()) !=
                m_requiredKeywords.end())
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ArtTagGroup& candidate) { return candidate.category == tag.category; });
        if (group == groups.end())
            group = groups.insert(groups.end(), ArtTagGroup{tag.category, {}});
        group->tagIds.push_back(tagId);
    }
    for (ArtTagGroup& group : groups)
        std::stable_sort(group.tagIds.begin(), group.tagIds.end(),
                         [](std::int32_t left, std::int32_t right)
                         {
                             const ArtTag& a = ArtDatabase::GetTag(left);
                             const ArtTag& b = ArtDatabase::GetTag(right);
                             const bool aAll = a.Contains(kAllKeyword);
                             const bool bAll = b.Contains(kAllKeyword);
                             if (aAll != bAll)
                                 return aAll;
                             return a.name < b.name;
                         });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ArtTagGroup& a, const ArtTagGroup& b)
                     {
                         if (a.category.empty() != b.category.empty())
                             return b.category.empty();
                         return a.category < b.category;
                     });
}

bool ArtFilter::IsSelected(std::int32_t tagId) const
{
    return std::find(m_selectedTags.begin(), m_selectedTags.end(), tagId) != m_selectedTags.end();
}

void ArtFilter::ApplyAndRaise()
{
    Apply(m_matches, m_tagGroups, std::nullopt);
    m_changed.Raise(this, EventArgs());
}

void ArtFilter::Trace()
{
    GCObject::Trace();
    GC::TraceMember(m_changed);
}

} // namespace Corvanth
