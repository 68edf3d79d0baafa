/*
 * Narrows the art database to the entries that meet the current criteria and works out which tags
 * could narrow them further. The methods that alter a criterion end in ApplyAndRaise, which
 * rebuilds both result vectors and then raises the event. Apply walks the fixed ids, tests each
 * entry through the private Matches and gathers the tags of those that pass. What it learns about
 * a tag is cached in an ApplyContext made for that one call, so a cached fact never outlives the
 * criteria it was worked out from.
 */
#include "ArtFilter.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "media/art/ArtDatabase.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace Corvanth
{
namespace
{

// Only A-Z change: Q becomes q, while accented letters stay as they are and match only in the same
// case.
char16_t LowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Whether the text, lowered in A-Z, holds the lowered needle; lowers as it compares rather than
// copying each description once per apply.
bool ContainsLowered(std::u16string_view text, std::u16string_view loweredNeedle)
{
    // Keeps the unsigned subtraction below from wrapping. A text of 5 and a needle of 3 give last
    // = 2, so starts 0, 1 and 2 are tried.
    if (loweredNeedle.size() > text.size())
        return false;
    const std::size_t last = text.size() - loweredNeedle.size();
    for (std::size_t start = 0; start <= last; ++start)
    {
        std::size_t matched = 0;
        while (matched < loweredNeedle.size() && LowerAscii(text[start + matched]) == loweredNeedle[matched])
            ++matched;
        if (matched == loweredNeedle.size())
            return true;
    }
    return false;
}

} // namespace

ArtFilter::ArtFilter()
{
    ApplyAndRaise();
}

void ArtFilter::RequireKeyword(const char* keyword)
{
    if (keyword == nullptr)
        ThrowNullPointerException("keyword");
    // The position in this list is the keyword's bit number in the masks; a repeated keyword
    // simply takes another place.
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
    // Without this exit the new tag would be found selected below and erased.
    if (newTagId == oldTagId)
        return;
    const auto old = std::find(m_selectedTags.begin(), m_selectedTags.end(), oldTagId);
    if (old == m_selectedTags.end())
        return;
    // Overwriting in place keeps the order of the selection, and erasing keeps a tag from being in
    // it twice. With 4, 7, 9 selected, replacing 7 by 5 gives 4, 5, 9, and replacing 7 by 9 gives
    // 4, 9.
    if (IsSelected(newTagId))
        m_selectedTags.erase(old);
    else
        *old = newTagId;
    ApplyAndRaise();
}

void ArtFilter::Clear()
{
    // Required keywords do not count as active and survive a clear.
    if (!IsActive())
        return;
    m_selectedTags.clear();
    m_text.clear();
    ApplyAndRaise();
}

void ArtFilter::SetText(const std::u16string& text)
{
    std::u16string trimmed = text.empty() ? text : Trim(text);
    // Compared after trimming, so going from "oak" to "oak " neither applies nor raises.
    if (trimmed == m_text)
        return;
    m_text = std::move(trimmed);
    ApplyAndRaise();
}

void ArtFilter::Refresh()
{
    ApplyAndRaise();
}

void ArtFilter::ComputeTagGroups(std::vector<ArtTagGroup>& groups,
                                 std::optional<std::int32_t> excludedTagId) const
{
    std::vector<std::int32_t> matches;
    Apply(matches, groups, excludedTagId);
}

bool ArtFilter::Matches(std::int32_t artId, std::optional<std::int32_t> excludedTagId,
                        bool& hiddenDeprecated) const
{
    // Builds a whole context for a single entry; to test many entries, Apply shares one among
    // them.
    ApplyContext context = MakeContext(excludedTagId);
    return Matches(ArtDatabase::GetEntry(artId), context, hiddenDeprecated);
}

ArtFilter::ApplyContext ArtFilter::MakeContext(std::optional<std::int32_t> excludedTagId) const
{
    ApplyContext context;
    context.loweredText = ToLowerAscii(m_text);
    context.excludedTagId = excludedTagId;
    const std::size_t bits = std::min<std::size_t>(m_requiredKeywords.size(), 64);
    // Three keywords give (1 << 3) - 1 = 7. Sixty-four are handled apart because shifting a 64-bit
    // value by 64 is undefined.
    context.requiredMask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    std::int32_t largest = -1;
    for (std::int32_t tagId : ArtDatabase::GetTagIds())
        if (tagId >= 0 && tagId < kDenseTagIdLimit)
            largest = std::max(largest, tagId);
    // One slot up to the largest id below the limit. Ids 3, 10 and 70000 give 11 slots, and 70000
    // goes to the map; with no such id the vector is empty.
    context.denseFacts.resize(static_cast<std::size_t>(largest + 1));
    return context;
}

// Works a tag out at its first use and returns the cached facts afterwards. The references stay
// valid while more tags are added, because the vector is never resized after MakeContext and an
// unordered_map does not move its elements.
const ArtFilter::TagFacts& ArtFilter::FactsOf(ApplyContext& context, std::int32_t tagId) const
{
    const bool dense = tagId >= 0 && static_cast<std::size_t>(tagId) < context.denseFacts.size();
    if (dense && context.denseFacts[static_cast<std::size_t>(tagId)].tag != nullptr)
        return context.denseFacts[static_cast<std::size_t>(tagId)];
    if (!dense)
        if (const auto found = context.otherFacts.find(tagId); found != context.otherFacts.end())
            return found->second;
    TagFacts facts;
    facts.tag = &ArtDatabase::GetTag(tagId);
    facts.deprecated = facts.tag->Contains(kDeprecatedKeyword);
    facts.textHit =
        !context.loweredText.empty() && ContainsLowered(facts.tag->GetText(), context.loweredText);
    for (std::size_t keyword = 0; keyword < m_requiredKeywords.size() && keyword < 64; ++keyword)
        if (facts.tag->Contains(m_requiredKeywords[keyword].c_str()))
            facts.requiredKeywords |= std::uint64_t{1} << keyword;
    if (dense)
        return context.denseFacts[static_cast<std::size_t>(tagId)] = facts;
    return context.otherFacts.emplace(tagId, facts).first->second;
}

bool ArtFilter::Matches(const ArtEntry& entry, ApplyContext& context, bool& hiddenDeprecated) const
{
    if (entry.filename.empty() || !entry.HasSize())
        return false;
    const std::span<const std::int32_t> tags = entry.GetTags();
    bool textHit = context.loweredText.empty();
    bool deprecated = false;
    std::uint64_t keywords = 0;
    // Runs through all tags without an early exit, since keywords and deprecation may come from
    // different tags.
    for (std::int32_t tagId : tags)
    {
        const TagFacts& facts = FactsOf(context, tagId);
        textHit = textHit || facts.textHit;
        deprecated = deprecated || facts.deprecated;
        keywords |= facts.requiredKeywords;
    }
    if (!textHit && !ContainsLowered(entry.description, context.loweredText))
        return false;
    // With two required keywords the mask is 3; one tag giving bit 0 and another giving bit 1 pass
    // together.
    if ((keywords & context.requiredMask) != context.requiredMask)
        return false;
    // Keywords past the first 64 have no bit and are looked up entry by entry.
    for (std::size_t keyword = 64; keyword < m_requiredKeywords.size(); ++keyword)
        if (!ArtDatabase::HasAnyTag(m_requiredKeywords[keyword].c_str(), entry))
            return false;
    bool deprecatedSelected = false;
    for (std::int32_t tagId : m_selectedTags)
    {
        const TagFacts& selected = FactsOf(context, tagId);
        // An excluded tag is not tested, but a deprecated one still lets deprecated art through.
        if (selected.deprecated)
        {
            deprecatedSelected = true;
            continue;
        }
        if (context.excludedTagId == tagId)
            continue;
        if (!ArtDatabase::MatchesTag(entry, tagId))
            return false;
    }
    if (deprecatedSelected)
        return true;
    // Tested last, so the flag is set only for an entry that passed everything else. It is never
    // reset here; the caller starts it at false.
    if (deprecated)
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
    ApplyContext context = MakeContext(excludedTagId);
    bool hiddenDeprecated = false;
    for (std::int32_t artId : ArtDatabase::GetFixedIds())
    {
        const ArtEntry& entry = ArtDatabase::GetEntry(artId);
        if (!Matches(entry, context, hiddenDeprecated))
            continue;
        matches.push_back(artId);
        offered.insert(entry.GetTags().begin(), entry.GetTags().end());
    }
    // Entries held back for deprecation added no tags above, so the deprecated tags are offered
    // here to give the user a way to reach them.
    if (hiddenDeprecated)
        for (std::int32_t tagId : ArtDatabase::GetTagIds())
            if (ArtDatabase::GetTag(tagId).Contains(kDeprecatedKeyword))
                offered.insert(tagId);
    // A selected tag is not offered again, except the excluded one, which stays if a match carries
    // it.
    for (std::int32_t tagId : m_selectedTags)
        if (excludedTagId != tagId)
            offered.erase(tagId);

    for (std::int32_t tagId : offered)
    {
        const ArtTag& tag = ArtDatabase::GetTag(tagId);
        // Every match already meets the required keywords, so a tag that says nothing else would
        // not narrow the list.
        if (tag.hints.size() == 1 && std::find(m_requiredKeywords.begin(), m_requiredKeywords.end(),
                                               tag.hints.front()) != m_requiredKeywords.end())
            continue;
        auto group =
            std::find_if(groups.begin(), groups.end(),
                         [&](const ArtTagGroup& candidate) { return candidate.category == tag.category; });
        if (group == groups.end())
            group = groups.insert(groups.end(), ArtTagGroup{tag.category, {}});
        group->tagIds.push_back(tagId);
    }
    // Tags holding the "all" keyword come first, the rest by name. The set delivered the ids in
    // ascending order, and the stable sort keeps that order for equal names.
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
                         // The group without a category goes last, though an empty string would
                         // otherwise sort first.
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
    // The results must be in place before the event, because a handler such as
    // ArtPalette::RefreshList reads GetMatches at once.
    Apply(m_matches, m_tagGroups, std::nullopt);
    m_changed.Raise(this, EventArgs());
}

void ArtFilter::Trace()
{
    GCObject::Trace();
    GC::TraceMember(m_changed);
}

} // namespace Corvanth
