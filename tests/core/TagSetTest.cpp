/*
 * Checks which tags a TagSet stores, in what order, and which calls reach the OnTagsChanged hook.
 * Two subclasses record the hook's calls; one of them also overrides HasTag, to show which
 * operations consult it.
 */
#include "core/TagSet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

// Records every change the hook reports.
class RecordingTags final : public TagSet
{
public:
    // This body runs before the members are destroyed, so a hook call made from here would still
    // find the changes list alive.
    ~RecordingTags() { FreeTags(); }

    void OnTagsChanged(std::string_view tag) override { changes.emplace_back(tag); }

    std::vector<std::string> changes;
};

// Claims to hold every tag that starts with "always".
class PrefixTags final : public TagSet
{
public:
    // Tags without the prefix fall back to the stored list, so ordinary tags can still be added
    // and removed.
    bool HasTag(std::string_view tag) const override
    {
        return tag.starts_with("always") || TagSet::HasTag(tag);
    }
    void OnTagsChanged(std::string_view tag) override { changes.emplace_back(tag); }

    std::vector<std::string> changes;
};

using Tags = std::vector<std::string>;

TEST(TagSetTest, ChangesAreReportedOnceWithTheirTag)
{
    RecordingTags tags;
    tags.AddTag("GM");
    tags.AddTag("GM");
    tags.RemoveTag("Citizen");
    tags.AddTag("Citizen");
    tags.RemoveTag("GM");
    tags.RemoveTag("GM");
    // Six calls give three reports: the repeated add, the removal of an absent tag and the second
    // removal change nothing.
    EXPECT_EQ(tags.changes, (Tags{"GM", "Citizen", "GM"}));
    EXPECT_EQ(tags.GetTags(), Tags{"Citizen"});
}

TEST(TagSetTest, TagsCompareByteForByte)
{
    struct Case
    {
        std::string stored;
        std::string asked;
        bool held;
    };
    // The explicit length 3 keeps the NUL inside the string; without it the stored tag would be
    // "a" and would match.
    const Case cases[] = {
        {"X", "X", true}, {"X", "x", false},    {"", "", true},
        {"", " ", false}, {"GM", "GM ", false}, {std::string("a\0b", 3), "a", false},
    };
    for (const Case& c : cases)
    {
        RecordingTags tags;
        tags.AddTag(c.stored);
        EXPECT_EQ(tags.HasTag(c.asked), c.held) << '"' << c.stored << "\" asked \"" << c.asked << '"';
        tags.RemoveTag(c.asked);
        // Removing the asked tag takes the stored one away just when the two are equal, hence the
        // negation.
        EXPECT_EQ(tags.HasTag(c.stored), !c.held);
    }
}

TEST(TagSetTest, RemovalKeepsTheOrderOfTheOthers)
{
    RecordingTags tags;
    for (const char* tag : {"first", "second", "third", "fourth"})
        tags.AddTag(tag);
    tags.RemoveTag("second");
    EXPECT_EQ(tags.GetTags(), (Tags{"first", "third", "fourth"}));
    tags.AddTag("second");
    EXPECT_EQ(tags.GetTags(), (Tags{"first", "third", "fourth", "second"}));
}

TEST(TagSetTest, FreeTagsLeavesAnEmptySet)
{
    RecordingTags tags;
    tags.FreeTags();
    EXPECT_TRUE(tags.GetTags().empty());
    tags.AddTag("one");
    tags.AddTag("");
    tags.FreeTags();
    EXPECT_TRUE(tags.GetTags().empty());
    // Zero capacity shows that the storage is given back, which clear() alone would not do.
    EXPECT_EQ(tags.GetTags().capacity(), 0u);
    EXPECT_FALSE(tags.HasTag("one"));
    EXPECT_FALSE(tags.HasTag(""));
}

TEST(TagSetTest, AddAsksTheOverriddenHasTagButRemoveScansItself)
{
    PrefixTags tags;
    // The override claims the tag is already held, so AddTag stores and reports nothing; RemoveTag
    // then finds no stored entry and stays silent as well.
    tags.AddTag("always on");
    EXPECT_TRUE(tags.GetTags().empty());
    tags.RemoveTag("always on");
    EXPECT_TRUE(tags.changes.empty());

    TagHolder& holder = tags;
    holder.AddTag("plain");
    holder.RemoveTag("plain");
    EXPECT_EQ(tags.changes, (Tags{"plain", "plain"}));
}

} // namespace
} // namespace Corvanth
