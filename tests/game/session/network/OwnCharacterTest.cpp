// The own character's numbers as the server sends them.

#include "data/storage/StorageObject.h"
#include "game/session/character/OwnCharacterState.h"
#include "game/session/support/SessionTestSupport.h"
#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"

#include <gtest/gtest.h>
#include <limits>

namespace Corvanth
{
namespace
{

using namespace Corvanth::Testing;

// Delivers stat, skill, spell and religion packets and reads the results back from the session's
// player. ChangeCounter counts the change events, which shows that a whole list raises one event
// and not one per entry. The set-up writes the skill and spell templates before the session
// starts, because entries without a template are skipped. Two tables at the start pin down the
// number rules, and the later tests meet the signed rule again in real packets.
class ChangeCounter : public virtual GCObject
{
public:
    void OnSkills() { ++skills; }
    void OnSpells() { ++spells; }
    int skills = 0;
    int spells = 0;
};

class OwnCharacterTest : public ClientSessionTest
{
protected:
    void SetUp() override
    {
        const std::string document =
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\n<Object/>\n";
        // Skills 1 and 2 and spells 1 and 5 get a template. Skill 9 is left out on purpose, as the
        // list test needs a number without one.
        for (const char* path :
             {"Data/Skills/1.xml", "Data/Skills/2.xml", "Data/Spells/1.xml", "Data/Spells/5.xml"})
            folder.WriteFile(path, document);
        ClientSessionTest::SetUp();
        player = session->GetPlayer();
        // The counter is attached after the session is set up, so it counts only the changes a
        // test causes.
        counter = GC::New<ChangeCounter>();
        player->SkillsChanged().Subscribe<&ChangeCounter::OnSkills>(counter);
        player->SpellsChanged().Subscribe<&ChangeCounter::OnSpells>(counter);
    }
    std::int32_t Int(const char* name) const { return player->GetIntProperty(name); }

    Model::Player* player = nullptr;
    ChangeCounter* counter = nullptr;
};

TEST_F(OwnCharacterTest, SignedStatsAndTheExperienceClamp)
{
    struct Case
    {
        std::uint16_t wire;
        std::int32_t value;
    };
    // From 16384 upwards the value is 16383 minus the wire number: 16384 gives -1 and 32767 gives
    // -16384. This is not two's complement, where the highest number would be -1.
    for (const Case test :
         {Case{0, 0}, Case{16383, 16383}, Case{16384, -1}, Case{16385, -2}, Case{32767, -16384}})
        EXPECT_EQ(OwnCharacterState::SignedStat(test.wire), test.value) << test.wire;
    EXPECT_EQ(OwnCharacterState::ExperienceToNextLevel(1), 25);
    EXPECT_EQ(OwnCharacterState::ExperienceToNextLevel(10), 2500);
    // The amount is 25 times the level squared. Level 9268 gives 2,147,395,600, which still fits;
    // level 9269 would give 2,147,859,025, above the 32-bit maximum, so it is held at that
    // maximum.
    EXPECT_EQ(OwnCharacterState::ExperienceToNextLevel(9268), 2'147'395'600);
    EXPECT_EQ(OwnCharacterState::ExperienceToNextLevel(9269), std::numeric_limits<std::int32_t>::max());
}

TEST_F(OwnCharacterTest, VitalsTakeRegenFromCurrentWhenAbsent)
{
    // The order is maximum then current for health, mana and energy. The last number, 16384, is
    // read by the signed rule and becomes -1.
    const ScriptBytes six = CompactShort(100) + CompactShort(90) + CompactShort(50) + CompactShort(40) +
                            CompactShort(30) + CompactShort(16384);
    Deliver(kChannelVitals, six);
    EXPECT_EQ(Int("Max Health"), 100);
    // With only six numbers sent, each regen value copies the current one, so energy passes on its
    // -1 too.
    EXPECT_EQ(Int("Regen Health"), 90);
    EXPECT_EQ(Int("Regen Mana"), 40);
    EXPECT_EQ(Int("Current Energy"), -1);
    EXPECT_EQ(Int("Regen Energy"), -1);
    // With nine numbers the last three are the regen values, and they replace the copies made
    // before.
    Deliver(kChannelVitalsScrambled, Scrambled(six + CompactShort(1) + CompactShort(2) + CompactShort(3)));
    EXPECT_EQ(Int("Regen Health"), 1);
    EXPECT_EQ(Int("Regen Mana"), 2);
    EXPECT_EQ(Int("Regen Energy"), 3);
}

TEST_F(OwnCharacterTest, StatsWithTheirBasesAndTheBirthDate)
{
    ScriptBytes stats = Short(7);
    // Twelve pairs of value and base follow the points left. The first pair is 10 with a base of
    // -1, and the last, at i = 11, is 21 and 31, so checking both ends shows that no pair was
    // skipped.
    for (std::uint16_t i = 0; i < 12; ++i)
        stats = stats + CompactShort(10 + i) + CompactShort(i == 0 ? 16384 : 20 + i);
    Deliver(kChannelStats, stats + ScriptBytes{0x01, 0x02, 0x03, 0x04, 0x05});
    EXPECT_EQ(Int("Stat Points Left"), 7);
    EXPECT_EQ(Int("Strength"), 10);
    EXPECT_EQ(Int("Strength (Base)"), -1);
    EXPECT_EQ(Int("Resist Paralysis"), 21);
    EXPECT_EQ(Int("Resist Paralysis (Base)"), 31);
    // The five closing bytes are read low byte first: three make the day, 0x030201, and two the
    // time, 0x0504.
    EXPECT_EQ(Int("Birth Day"), 0x030201);
    EXPECT_EQ(Int("Birth Time"), 0x0504);
}

TEST_F(OwnCharacterTest, SkillAndSpellListsChangeOnceAndSkipMissingTemplates)
{
    // Each entry is a number, whole points and hundredths, so 1, 5, 25 means skill 1 at 5.25.
    // Three entries raise one event, although one of them is skipped.
    Deliver(kChannelSkillList, ScriptBytes{1, 5, 25} + ScriptBytes{2, 1, 0} + ScriptBytes{9, 3, 0});
    EXPECT_EQ(counter->skills, 1);
    EXPECT_FLOAT_EQ(player->GetSkill("Data/Skills/1.xml"), 5.25f);
    EXPECT_EQ(player->GetSkills().size(), 2u); // skill 9 has no template
    // A single-skill packet updates the entry from the list, from 1.0 to 7.5, and raises its own
    // event.
    Deliver(kChannelSkill, {2, 7, 50});
    EXPECT_EQ(counter->skills, 2);
    EXPECT_FLOAT_EQ(player->GetSkill("Data/Skills/2.xml"), 7.5f);
    // Written after its first lookup, skill 9 stays unknown for the session.
    folder.WriteFile("Data/Skills/9.xml", "<?xml version=\"1.0\"?>\n<Object/>\n");
    Deliver(kChannelSkill, {9, 1, 0});
    EXPECT_EQ(player->GetSkills().size(), 2u);

    // Spell 5 has a template, but both its bytes are 0, and such an entry does not appear in the
    // list. Spell 1 keeps its two bytes as the pair 3 and 4.
    Deliver(kChannelSpellList, CompactShort(1) + ScriptBytes{3, 4} + CompactShort(5) + ScriptBytes{0, 0});
    EXPECT_EQ(counter->spells, 1);
    EXPECT_EQ(player->GetSpellList(), (std::vector<std::string>{"Data/Spells/1.xml"}));
    EXPECT_EQ(player->GetSpellEntry("Data/Spells/1.xml"), (std::pair<std::int32_t, std::int32_t>{3, 4}));
}

TEST_F(OwnCharacterTest, LevelHousesDamageSectorAndSafe)
{
    Deliver(kChannelExperience, Short(10) + Long(10000));
    EXPECT_EQ(Int("Level"), 10);
    EXPECT_EQ(Int("Experience"), 10000);
    // The amount for the next level is worked out from the level, not sent: level 10 gives 25
    // times 100.
    EXPECT_EQ(Int("Experience to Next Level"), 2500);
    Deliver(kChannelExperience, Short(1) + Long(0));
    EXPECT_EQ(Int("Experience to Next Level"), 25);
    Deliver(kChannelHouses, {3, 4});
    EXPECT_EQ(Int("Guild Hall ID"), 3);
    EXPECT_EQ(Int("House ID"), 4);
    Deliver(kChannelDamageRange, CompactShort(2) + CompactShort(300));
    EXPECT_EQ(Int("Minimum Damage"), 2);
    EXPECT_EQ(Int("Maximum Damage"), 300);
    Deliver(kChannelSectorNameScrambled, Scrambled(Latin1("Old Town")));
    EXPECT_EQ(player->GetStringProperty("Sector Name"), u"Old Town");
    // Clearing first makes sure the safe request checked below was caused by this packet.
    ClearSent();
    Deliver(kChannelSafe, {1});
    EXPECT_EQ(Int("Safe"), 1);
    // The server's value goes back like any change of the flag.
    EXPECT_EQ(SentOn(kChannelSafeRequest), (std::vector<Bytes>{{1}}));
}

TEST_F(OwnCharacterTest, ReligionSetsRankPointsAndTitles)
{
    Deliver(kChannelReligion, Byte(93) + Byte(2) + Byte(4) + Medium(100) + Medium(50) + Medium(70));
    EXPECT_EQ(Int("Religious Rank"), 2);
    EXPECT_EQ(Int("Religion"), 4);
    // The points come from the third medium and the faith left from the second, so swapping the
    // two reads would show here.
    EXPECT_EQ(Int("Religious Points"), 70);
    EXPECT_EQ(Int("Religious Faith Left"), 50);
    // Rank exists both as a number and as a text under the same name, and setting one does not
    // replace the other. The text is a language key, looked up from the number.
    EXPECT_EQ(player->GetStringProperty("Religious Rank"), u"@lang:Titles/Alignment/Religion/Initiate");
    EXPECT_EQ(player->GetStringProperty("Religious Next Rank"), u"@lang:Titles/Alignment/Religion/Believer");

    // The packet stops after the rank. Religion and points become 0 instead of keeping the earlier
    // 4 and 70. Rank 5 is the highest title, so the next one is a dash.
    Deliver(kChannelReligion, Byte(93) + Byte(5));
    EXPECT_EQ(Int("Religion"), 0);
    EXPECT_EQ(Int("Religious Points"), 0);
    EXPECT_EQ(player->GetStringProperty("Religious Rank"), u"@lang:Titles/Alignment/Religion/High Priest");
    EXPECT_EQ(player->GetStringProperty("Religious Next Rank"), u"-");

    // Another first byte changes no number but still recomputes the titles.
    player->SetIntProperty("Religious Rank", 3);
    Deliver(kChannelReligion, Byte(1) + Byte(2) + Byte(9));
    EXPECT_EQ(Int("Religious Rank"), 3);
    EXPECT_EQ(player->GetStringProperty("Religious Rank"), u"@lang:Titles/Alignment/Religion/Believer");
    EXPECT_EQ(player->GetStringProperty("Religious Next Rank"), u"@lang:Titles/Alignment/Religion/Priest");
}

} // namespace
} // namespace Corvanth
