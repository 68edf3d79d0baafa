#pragma once
// The model behind one art palette: the keywords every entry must carry, the tags the user
// selected and a search text; it keeps the matching art ids and the tags that can still be
// offered, grouped by category, and raises Changed after every change with those results fresh.
// Collectable; main thread.

#include "core/Event.h"
#include "core/GCObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Corvanth
{

struct ArtEntry;
struct ArtTag;

// The offered tags of one category (empty for tags without one).
struct ArtTagGroup
{
    std::u16string category;
    std::vector<std::int32_t> tagIds;

    bool operator==(const ArtTagGroup&) const = default;
};

class ArtFilter final : public GCObject
{
public:
    static constexpr const char* kAllKeyword = "all";
    static constexpr const char* kDeprecatedKeyword = "deprecated";
    // How a menu shows the group of tags without a category.
    static constexpr const char16_t* kOtherCategoryText = u"Other";

    ArtFilter();

    Event<ArtFilter>& Changed() { return m_changed; }

    // A null keyword throws NullPointerException.
    void RequireKeyword(const char* keyword);
    void AddTag(std::int32_t tagId);
    void RemoveTag(std::int32_t tagId);
    // Puts the new tag in the old one's place, or drops the old one when the new one is selected.
    void ReplaceTag(std::int32_t newTagId, std::int32_t oldTagId);
    void Clear();
    void SetText(const std::u16string& text);
    void Refresh();

    // The groups offered with one selected tag left out (the tags that could take its place);
    // leaves the filter as it is and raises nothing.
    void ComputeTagGroups(std::vector<ArtTagGroup>& groups, std::optional<std::int32_t> excludedTagId) const;
    // Whether one entry passes; sets hiddenDeprecated when it fails only for being deprecated.
    bool Matches(std::int32_t artId, std::optional<std::int32_t> excludedTagId, bool& hiddenDeprecated) const;
    void Apply(std::vector<std::int32_t>& matches, std::vector<ArtTagGroup>& groups,
               std::optional<std::int32_t> excludedTagId) const;

    bool IsActive() const { return !m_selectedTags.empty() || !m_text.empty(); }
    const std::u16string& GetText() const { return m_text; }
    const std::vector<std::string>& GetRequiredKeywords() const { return m_requiredKeywords; }
    const std::vector<std::int32_t>& GetSelectedTags() const { return m_selectedTags; }
    const std::vector<std::int32_t>& GetMatches() const { return m_matches; }
    const std::vector<ArtTagGroup>& GetTagGroups() const { return m_tagGroups; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ArtFilter"; }
    std::size_t GetSize() const override { return sizeof(ArtFilter); }

protected:
    ~ArtFilter() override = default;

private:
    // What one apply needs to know of a tag, worked out once per apply rather than per entry
    // carrying it.
    struct TagFacts
    {
        // Null until worked out.
        const ArtTag* tag = nullptr;
        bool deprecated = false;
        bool textHit = false;
        // Bit k: the tag holds required keyword k (the first 64).
        std::uint64_t requiredKeywords = 0;
    };
    struct ApplyContext
    {
        std::u16string loweredText;
        std::optional<std::int32_t> excludedTagId;
        // Indexed by tag id for the small ids databases use; the map holds any other.
        std::vector<TagFacts> denseFacts;
        std::unordered_map<std::int32_t, TagFacts> otherFacts;
        // The first 64 required keywords, as bits.
        std::uint64_t requiredMask = 0;
    };

    bool IsSelected(std::int32_t tagId) const;
    static constexpr std::int32_t kDenseTagIdLimit = 1 << 16;

    ApplyContext MakeContext(std::optional<std::int32_t> excludedTagId) const;
    const TagFacts& FactsOf(ApplyContext& context, std::int32_t tagId) const;
    bool Matches(const ArtEntry& entry, ApplyContext& context, bool& hiddenDeprecated) const;
    void ApplyAndRaise();

    Event<ArtFilter> m_changed;
    std::vector<std::string> m_requiredKeywords;
    std::vector<std::int32_t> m_selectedTags;
    std::u16string m_text;
    std::vector<std::int32_t> m_matches;
    std::vector<ArtTagGroup> m_tagGroups;
};

} // namespace Corvanth
