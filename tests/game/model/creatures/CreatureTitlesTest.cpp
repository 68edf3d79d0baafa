/*
 * Checks the texts and relations shown for a creature: its name by level, the words of its title,
 * guild and alignment titles, friendliness and defense. The fixture writes a small language first,
 * so the expected strings depend on this file and not on shipped texts. Values are set on the
 * storage object or as display properties after binding, and the next call must already reflect
 * them. Relations between two creatures come from a tag source installed on the manager they
 * share.
 */
#include "core/Exceptions.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/RelationTagSource.h"
#include "game/model/support/CreatureTestSupport.h"

#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using Model::Creature;

// A tag source that gives the same tags for every pair of creatures, whichever way round they are
// passed. It appends to the vector it receives, so tags already in there are kept.
class FixedTags : public Model::RelationTagSource
{
public:
    explicit FixedTags(std::vector<std::string> tags) : m_tags(std::move(tags)) {}
    void GetRelationTags(Model::Creature*, Model::Creature*, std::vector<std::string>& tags) override
    {
        tags.insert(tags.end(), m_tags.begin(), m_tags.end());
    }

private:
    std::vector<std::string> m_tags;
};

class CreatureTitlesTest : public CreatureTest
{
protected:
    // Writes the language before a test body runs. The reputation and skill keys end in the very
    // word they translate to, so an expected title shows directly which key was looked up.
    // Crime/Unknown gets no text, and a later test relies on that gap.
    CreatureTitlesTest()
    {
        Texts texts{{"Titles/Format", "{Reputation} {Skill Level} {Skill Name} of Velmor"}};
        for (const char* word : {"Novice", "Celestial", "Divine", "Master"})
            texts.emplace_back(std::string("Titles/Skill Levels/") + word, word);
        for (const char* word :
             {"Humble", "Virtuous", "Savage", "Pure", "Angelic", "Damned", "Devil Incarnate"})
            texts.emplace_back(std::string("Titles/Reputation/") + word, word);
        texts.emplace_back("Titles/Alignment/Guilds/Ally", "Ally of the guild");
        texts.emplace_back("Titles/Alignment/Crime/Murderer", "Murderer");
        WriteLanguage(texts);
    }
};

TEST_F(CreatureTitlesTest, DisplayNameFollowsTheLevelRank)
{
    DocumentBody body;
    body.String("Name", "Rat")
        .String("Name (rank 1)", "Big Rat")
        .String("Name (rank 4)", "Huge Rat")
        .String("Name (rank 5)", "Rat King");
    Creature* creature = NewCreature(body);
    struct Case
    {
        int level;
        std::u16string name;
    };
    // The names go by tens of levels: 9 / 10 is rank 0, 10 gives rank 1, and 49 is still rank 4.
    // Level 35 is rank 3, which has no name here, so the plain name is used. Level 120 stays at
    // rank 5, and a negative level also gives the plain name.
    for (const Case& c : {Case{9, u"Rat"}, Case{10, u"Big Rat"}, Case{35, u"Rat"}, Case{49, u"Huge Rat"},
                          Case{50, u"Rat King"}, Case{120, u"Rat King"}, Case{-3, u"Rat"}})
    {
        creature->GetStorageObject()->SetInteger("Level", c.level);
        EXPECT_EQ(creature->GetDisplayName(), c.name) << c.level;
    }
    // The override wins over name and rank. Once it is cleared the level counts again, which is
    // still -3 from the last case, so the plain name returns.
    creature->SetNameOverride(u"Whiskers");
    EXPECT_EQ(creature->GetDisplayName(), u"Whiskers");
    creature->ClearNameOverride();
    EXPECT_EQ(creature->GetDisplayName(), u"Rat");
}

TEST_F(CreatureTitlesTest, TitleWordsFollowTheBands)
{
    struct Case
    {
        int value;
        std::u16string skill;
        std::u16string reputation;
    };
    // The pairs sit on both sides of a band's edge. Skill words start at 5; reputation words need
    // more than 10 in either direction, so 10 and -10 give none while 11 and -11 do. The smallest
    // int is included because its negation does not fit an int, and it is written as a subtraction
    // because 2147483648 does not fit either.
    for (const Case& c :
         {Case{4, u"", u""}, Case{5, u"Novice", u""}, Case{10, u"Novice", u""},
          Case{11, u"Novice", u"Humble"}, Case{-10, u"", u""}, Case{-11, u"", u"Savage"},
          Case{198, u"Celestial", u"Virtuous"}, Case{250, u"Divine", u"Virtuous"},
          Case{5000, u"Divine", u"Pure"}, Case{5001, u"Divine", u"Angelic"}, Case{-5000, u"", u"Damned"},
          Case{-5001, u"", u"Devil Incarnate"}, Case{-2147483647 - 1, u"", u"Devil Incarnate"}})
    {
        EXPECT_EQ(Creature::SkillLevelTitle(c.value, m_localizer), c.skill) << c.value;
        EXPECT_EQ(Creature::ReputationTitle(c.value, m_localizer), c.reputation) << c.value;
    }
    // The value 5 earns a word, so the lookup really needs the localizer.
    EXPECT_THROW(Creature::SkillLevelTitle(5, nullptr), NullPointerException);
}

TEST_F(CreatureTitlesTest, BuildTitlesLeavesNoDoubleOrEdgeBlanks)
{
    Creature* creature = NewCreature(DocumentBody());
    // Reputation, skill level and skill name are all empty, which leaves three blanks of the
    // format in front of the town. They must be gone from the result.
    EXPECT_EQ(creature->BuildTitles(m_localizer), u"of Velmor");

    WriteObject("Data/Skills/1.xml", DocumentBody().String("Specialization Title", "Swordsman"));
    // The property holds the path of a skill document, and the title word is read from its
    // Specialization Title.
    creature->SetStringProperty("Primary Skill", u"Data/Skills/1.xml");
    creature->SetIntProperty("Primary Skill Value", 90);
    creature->SetIntProperty("Reputation", -20);
    EXPECT_EQ(creature->BuildTitles(m_localizer), u"Savage Master Swordsman of Velmor");
    // Reputation 0 yields no word, so the blank after its placeholder would lead the title if it
    // were not removed.
    creature->SetIntProperty("Reputation", 0);
    EXPECT_EQ(creature->BuildTitles(m_localizer), u"Master Swordsman of Velmor");
}

TEST_F(CreatureTitlesTest, RelationTagsGiveGuildRelationAndAlignmentTitles)
{
    Creature* viewer = NewCreature(DocumentBody());
    Creature* target = NewCreature(DocumentBody());
    // No tag source is installed yet: the relation and the title are empty, without an exception.
    EXPECT_EQ(target->GetGuildRelation(viewer), "");
    EXPECT_EQ(target->FormatTitle(viewer, m_localizer), u"");

    // Installed on the manager after both creatures were bound, and it still applies to them.
    Model::RelationTagSource::Install(
        m_manager, GC::New<FixedTags>(std::vector<std::string>{"Guilds/Ally", "Guilds/Guildmate",
                                                               "Crime/Unknown", "Crime/Murderer"}));
    // Guilds/Ally comes first in the tags, yet the relation is Guildmate, so the order alone does
    // not decide.
    EXPECT_EQ(target->GetGuildRelation(viewer), "Guildmate");
    // Guildmate and Unknown have no alignment text and are skipped without leaving an empty item
    // or a stray comma.
    EXPECT_EQ(target->GetAlignmentTitles(viewer, m_localizer), u"Ally of the guild, Murderer");
    // A null viewer is allowed when formatting a title but refused when asking for the relation.
    EXPECT_EQ(target->FormatTitle(nullptr, m_localizer), u"");
    EXPECT_THROW(target->GetGuildRelation(nullptr), NullPointerException);
}

TEST_F(CreatureTitlesTest, FriendlinessAndDefenseFollowTheDisplayProperties)
{
    DocumentBody npc;
    npc.Boolean("Peaceful", true).Boolean("Protected by Guards", true);
    Creature* guarded = NewCreature(npc);
    EXPECT_TRUE(guarded->IsLocallyFriendly());
    // The hostile property outweighs the peaceful, guarded data, just as the friendly one below
    // lifts an ordinary monster.
    guarded->SetIntProperty("Locally Hostile", 1);
    EXPECT_FALSE(guarded->IsLocallyFriendly());
    Creature* monster = NewCreature(DocumentBody());
    EXPECT_FALSE(monster->IsLocallyFriendly());
    monster->SetIntProperty("Locally Friendly", 1);
    EXPECT_TRUE(monster->IsLocallyFriendly());

    // Defense counts a fifth, cut toward zero: 12 / 5 gives 2, and -7 / 5 gives -1 where rounding
    // down would give -2.
    monster->SetIntProperty("Defense", 12);
    EXPECT_EQ(monster->GetDefense(), 2.0f);
    monster->SetIntProperty("Defense", -7);
    EXPECT_EQ(monster->GetDefense(), -1.0f);

    DocumentBody armored;
    AddSlots(armored, {"Armor"})
        .Embed("Equipment[Armor]", DocumentBody().String("Type", "Armor").Float("Armor", "3"));
    Creature* knight = NewCreature(armored);
    // The worn armor adds its 3 to 10 / 5 = 2, which makes 5.
    knight->SetIntProperty("Defense", 10);
    EXPECT_EQ(knight->GetDefense(), 5.0f);
}

} // namespace
} // namespace Corvanth::Testing
