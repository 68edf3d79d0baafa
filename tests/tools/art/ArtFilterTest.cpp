// The art filter over a real art database file: text and tag filtering, deprecated art, "all"
// tags, the groups of tags offered, and the events of its changes.

#include "tools/art/ArtFilter.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace Corvanth
{
namespace
{

using Ids = std::vector<std::int32_t>;

// Tags: 1 "Ground » Grass" (ground), 2 "Ground » Whole" (ground,all), 3 "Ground » Sand" (ground),
// 4 "Walls » Stone" (in-game), 5 "Old » Rotten" (deprecated), 6 "Plain" (no category),
// 7 "Old » Ruined" (deprecated), 8 "Ground" only keyword "ground" in its own category "Base".
constexpr const char* kRows =
    "INSERT INTO tags VALUES (1, 'Grass', 'Ground', 'ground');"
    "INSERT INTO tags VALUES (2, 'Whole', 'Ground', 'ground,all');"
    "INSERT INTO tags VALUES (3, 'Sand', 'Ground', 'ground');"
    "INSERT INTO tags VALUES (4, 'Stone', 'Walls', 'in-game');"
    "INSERT INTO tags VALUES (5, 'Rotten', 'Old', 'deprecated');"
    "INSERT INTO tags VALUES (6, 'Plain', NULL, '');"
    "INSERT INTO tags VALUES (7, 'Ruined', 'Old', 'deprecated');"
    "INSERT INTO tags VALUES (8, 'Base', 'Base', 'ground');"
    "INSERT INTO entries VALUES (1, 1001, 'Green MEADOW'); INSERT INTO entry_files VALUES (1, 'g.pc1', 64, "
    "32);"
    "INSERT INTO entries VALUES (2, 1002, 'Beach'); INSERT INTO entry_files VALUES (2, 's.pc1', 64, 32);"
    "INSERT INTO entries VALUES (3, 1003, 'Moldy grass'); INSERT INTO entry_files VALUES (3, 'm.pc1', 64, "
    "32);"
    "INSERT INTO entries VALUES (4, 3001, 'Wall'); INSERT INTO entry_files VALUES (4, 'w.pc1', 64, 128);"
    "INSERT INTO entries VALUES (5, 3002, 'No size'); INSERT INTO entry_files VALUES (5, 'n.pc1', 0, 0);"
    "INSERT INTO entries VALUES (6, 4000, 'Bare'); INSERT INTO entry_files VALUES (6, 'b.pc1', 8, 8);"
    "INSERT INTO entries VALUES (7, 4001, '\xC3\x84rger'); INSERT INTO entry_files VALUES (7, 'u.pc1', 8, 8);"
    "INSERT INTO entry_tags VALUES (1, 1); INSERT INTO entry_tags VALUES (1, 8);"
    "INSERT INTO entry_tags VALUES (2, 3); INSERT INTO entry_tags VALUES (2, 2); INSERT INTO entry_tags "
    "VALUES (2, 8);"
    "INSERT INTO entry_tags VALUES (3, 1); INSERT INTO entry_tags VALUES (3, 5); INSERT INTO entry_tags "
    "VALUES (3, 8);"
    "INSERT INTO entry_tags VALUES (4, 4); INSERT INTO entry_tags VALUES (4, 6);"
    "INSERT INTO entry_tags VALUES (5, 1);";

// Subscribes to the filter's Changed event and counts how often it is raised. It is a GCObject so
// that the fixture can make it with GC::New, like the filter itself.
class ChangeCounter final : public GCObject
{
public:
    void OnChanged() { ++changes; }
    std::string_view GetTypeName() const override { return "change counter"; }
    std::size_t GetSize() const override { return sizeof(ChangeCounter); }
    int changes = 0;
};

// Gives each test its own folder, database, filter and counter, so selections and counts do not
// carry over from one test to the next.
class ArtFilterTest : public testing::Test
{
protected:
    ArtFilterTest() : m_previous(std::filesystem::current_path())
    {
        // ArtDatabase::Load() takes no path and reads relative to the working folder, so the
        // switch has to come before it. The initializer list has saved the old folder by then.
        std::filesystem::current_path(m_dir.Path());
        Testing::WriteArtDatabase(m_dir / "Data/Art.frc", kRows);
        ArtDatabase::Load();
        // The filter is made once the database is loaded, and the counter subscribes last, so it
        // starts from 0 and counts only what the test causes.
        m_filter = GC::New<ArtFilter>();
        m_counter = GC::New<ChangeCounter>();
        m_filter->Changed().Subscribe<&ChangeCounter::OnChanged>(m_counter);
    }
    // The body runs before the members are destroyed, so the working folder is switched back while
    // the temporary folder still exists.
    ~ArtFilterTest() override
    {
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
    }

    int Changes() const { return m_counter->changes; }
    // The offered tags, category by category.
    std::vector<std::pair<std::u16string, Ids>> Groups() const
    {
        std::vector<std::pair<std::u16string, Ids>> groups;
        for (const ArtTagGroup& group : m_filter->GetTagGroups())
            groups.emplace_back(group.category, group.tagIds);
        return groups;
    }

    Testing::TempDir m_dir;
    std::filesystem::path m_previous;
    ArtFilter* m_filter = nullptr;
    ChangeCounter* m_counter = nullptr;
};

TEST_F(ArtFilterTest, DeprecatedArtIsLeftOutUntilADeprecatedTagIsSelected)
{
    // 1003 is missing because it carries the deprecated tag 5, and 3002 because its size is 0 by
    // 0. 4000 and 4001 have no tags at all and still match.
    EXPECT_EQ(m_filter->GetMatches(), (Ids{1001, 1002, 3001, 4000, 4001}));
    // One deprecated entry was left out: every deprecated tag is offered; "all" tags first, then
    // by name; the empty category last.
    EXPECT_EQ(Groups(),
              (std::vector<std::pair<std::u16string, Ids>>{
                  {u"Base", {8}}, {u"Ground", {2, 1, 3}}, {u"Old", {5, 7}}, {u"Walls", {4}}, {u"", {6}}}));
    // No entry carries tag 7, yet selecting it narrows nothing and brings 1003 back, which has tag
    // 5: a selected deprecated tag lets deprecated art in and does not filter by itself.
    m_filter->AddTag(7);
    EXPECT_EQ(m_filter->GetMatches(), (Ids{1001, 1002, 1003, 3001, 4000, 4001}));
}

TEST_F(ArtFilterTest, TextMatchesTagTextsAndDescriptionsInOtherAsciiCase)
{
    // "walls" can match 3001 only through the category of tag 4, since the entry's description is
    // "Wall". The text with "SA" finds "Ground » Sand" but not "Ground » Whole", so only 1002 is
    // left.
    const struct
    {
        std::u16string text;
        Ids matches;
    } cases[] = {
        {u"meadow", {1001}},              // description, other case
        {u"  GROUND \u00BB SA ", {1002}}, // a tag's display text, trimmed
        {u"walls", {3001}},               // a tag's category
        {u"\u00E4rger", {}},              // only A-Z are lowered
        {u"\u00C4rger", {4001}},
    };
    for (const auto& test : cases)
    {
        // Cuts each char16_t to a char, which is enough for a label in a failure message.
        SCOPED_TRACE(std::string(test.text.begin(), test.text.end()));
        m_filter->SetText(test.text);
        EXPECT_EQ(m_filter->GetMatches(), test.matches);
    }
    m_filter->SetText(u"walls");
    EXPECT_EQ(m_filter->GetText(), u"walls");
    const int changes = Changes();
    // Trimmed, this is the text already set, so no event may be raised.
    m_filter->SetText(u" walls ");
    EXPECT_EQ(Changes(), changes);
}

TEST_F(ArtFilterTest, AnAllTagMatchesEveryEntryWithATagOfItsCategory)
{
    // 1001 does not carry tag 2 itself but matches through tag 1, which is in the same category.
    m_filter->AddTag(2);
    EXPECT_EQ(m_filter->GetMatches(), (Ids{1001, 1002}));
    // Selected tags must all match: 1002 passes the "all" tag but has tags 3, 2 and 8, not 1, so
    // it drops out.
    m_filter->AddTag(1);
    EXPECT_EQ(m_filter->GetMatches(), (Ids{1001}));
}

TEST_F(ArtFilterTest, RequiredKeywordsFilterAndHideTagsThatOnlyNameThem)
{
    // An entry passes when one of its tags has the keyword, so 3001 with its "in-game" tag and the
    // untagged 4000 and 4001 go.
    m_filter->RequireKeyword("ground");
    EXPECT_EQ(m_filter->GetMatches(), (Ids{1001, 1002}));
    // Tags 1, 3 and 8 hold only "ground"; "Whole" (ground,all) is offered.
    EXPECT_EQ(Groups(), (std::vector<std::pair<std::u16string, Ids>>{{u"Ground", {2}}, {u"Old", {5, 7}}}));
    // 1003 has the keyword through tags 1 and 8 and was held back only as deprecated art, so it
    // now joins the other two.
    m_filter->AddTag(5);
    EXPECT_EQ(m_filter->GetMatches(), (Ids{1001, 1002, 1003}));
    // Leaving the selected deprecated tag out still shows deprecated art, so no other deprecated
    // tag is added; the filter's own results stay.
    std::vector<ArtTagGroup> groups;
    // Computes the groups as if tag 5 were not selected and writes them into the given list. Tag 5
    // therefore shows up here, while the filter's own groups below leave the selected tag out.
    m_filter->ComputeTagGroups(groups, 5);
    EXPECT_EQ(groups, (std::vector<ArtTagGroup>{{u"Ground", {2}}, {u"Old", {5}}}));
    EXPECT_EQ(Groups(), (std::vector<std::pair<std::u16string, Ids>>{{u"Ground", {2}}}));
    EXPECT_THROW(m_filter->RequireKeyword(nullptr), NullPointerException);
}

TEST_F(ArtFilterTest, TagChangesKeepOrderAndRaiseOnlyWhenSomethingChanged)
{
    // The steps run in order on one filter, each starting from the selection the step before it
    // left, so adding or moving a step changes what the later ones must expect. ReplaceTag takes
    // the new tag first and the old one second: from {1, 4}, ReplaceTag(3, 1) gives {3, 4}, with 3
    // in the place of 1.
    const struct
    {
        const char* step;
        std::function<void(ArtFilter*)> change;
        Ids selected;
        // Refresh is the one step that raises the event with the selection unchanged. Replacing 3
        // by 4 when both are selected drops 3 without listing 4 twice, and that counts as a
        // change.
        bool raises;
    } steps[] = {
        {"add 1", [](ArtFilter* f) { f->AddTag(1); }, {1}, true},
        {"add 1 again", [](ArtFilter* f) { f->AddTag(1); }, {1}, false},
        {"add 4", [](ArtFilter* f) { f->AddTag(4); }, {1, 4}, true},
        {"replace 1 by 3", [](ArtFilter* f) { f->ReplaceTag(3, 1); }, {3, 4}, true},
        {"replace 3 by 4, both selected", [](ArtFilter* f) { f->ReplaceTag(4, 3); }, {4}, true},
        {"replace an unselected tag", [](ArtFilter* f) { f->ReplaceTag(1, 3); }, {4}, false},
        {"replace by itself", [](ArtFilter* f) { f->ReplaceTag(4, 4); }, {4}, false},
        {"remove an unselected tag", [](ArtFilter* f) { f->RemoveTag(1); }, {4}, false},
        {"clear", [](ArtFilter* f) { f->Clear(); }, {}, true},
        {"clear again", [](ArtFilter* f) { f->Clear(); }, {}, false},
        {"refresh", [](ArtFilter* f) { f->Refresh(); }, {}, true},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        const int before = Changes();
        step.change(m_filter);
        EXPECT_EQ(m_filter->GetSelectedTags(), step.selected);
        // Compares with the count from just before the step, so a step that raises the event twice
        // fails as well.
        EXPECT_EQ(Changes() - before, step.raises ? 1 : 0);
    }
    // With no tag selected, text alone makes the filter active, and Clear() has to remove the text
    // as well as the tags.
    m_filter->SetText(u"x");
    EXPECT_TRUE(m_filter->IsActive());
    m_filter->Clear();
    EXPECT_FALSE(m_filter->IsActive());
    EXPECT_EQ(m_filter->GetText(), u"");
}

} // namespace
} // namespace Corvanth
