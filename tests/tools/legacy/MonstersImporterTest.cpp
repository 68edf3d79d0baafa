// monsters.dat and resource.msl: creature templates with names, flags, bodies, equipment,
// colouring, stretch, sounds, light, rates and resistances.

#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "tools/legacy/MonstersImporter.h"
#include "tools/support/LegacyRecord.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace Corvanth::Tools
{
namespace
{

using Testing::LegacyDataFolder;
using Testing::LegacyRecord;

// Turns a table of hand-made monster records into one monsters.dat, imports it once and checks
// each creature template against the case it came from. A case holds one function that builds the
// record and one that checks the result, and its place in the table is also the number of its
// template, counted from 1. The fixture supplies the two art resources and the two equipment
// objects that the cases refer to. Further tests cover missing files and call AddLegacyEquipment
// directly.
LegacyRecord Monster(const std::string& name)
{
    LegacyRecord record(Testing::kMonsterRecord);
    record.Fill(0, 14, ' ').Text(0, 14, name).U16(14, 40);
    return record;
}

LegacyRecord Humanoid(std::uint8_t body)
{
    // The byte at 905 makes the record a humanoid and the one at 906 picks its body, which decides
    // the body picture and the sex.
    return Monster("Guard").U8(905, 1).U8(906, body);
}

LegacyRecord Resource(std::uint32_t width, std::uint32_t height, std::uint8_t attackSpeed)
{
    // Fields not named here, such as the flags at 10 and 22 and the sounds at 36 and 38, are added
    // by the caller.
    return LegacyRecord(Testing::kResourceRecord).U32(0, width).U32(4, height).U8(19, attackSpeed);
}

std::string ParentOf(StorageObject* object)
{
    // A missing object or parent gives an empty string, so a comparison with a template name fails
    // as a normal expectation instead of following a null pointer.
    return object != nullptr && object->GetParent() != nullptr ? object->GetParent()->GetName() : std::string();
}

struct MonsterCase
{
    const char* name;
    // Called while the test writes the file, whereas the check runs only after the whole table was
    // imported; a check may therefore look at another case's creature.
    std::function<LegacyRecord()> record;
    std::function<void(StorageObject*)> check;
};

// New cases belong at the end: a case put in before "colour type 1" would shift the number 11 that
// the check of colour type 6 relies on.
const MonsterCase kCases[] = {
    {"plain", [] { return Monster("Rat").U16(266, 7).U16(58, 4).U32(557, 90); },
     [](StorageObject* creature)
     {
         EXPECT_EQ(ParentOf(creature), "Data/Creatures/Templates/Creature.xml");
         EXPECT_EQ(creature->GetString("Name"), "Rat");
         EXPECT_EQ(creature->GetInteger("Max Health"), 40);
         EXPECT_EQ(creature->GetInteger("Max Mana"), 7);
         EXPECT_EQ(creature->GetInteger("Experience Received When Killed"), 90);
         // The expected rates are divided as double and narrowed to float once. The comparison is
         // exact, so an importer that rounds at another step could miss by the last bit.
         EXPECT_EQ(creature->GetFloat("Movement Rate"), static_cast<float>(5.555 / 5));
         // Without an art resource: the rate of 9, no art, sounds or stretch.
         EXPECT_EQ(creature->GetFloat("Attack Rate"), static_cast<float>(22.222 / 9));
         EXPECT_FALSE(creature->HasOwnInteger("Art"));
         EXPECT_FALSE(creature->HasOwnString("Colorization"));
         // Flags that are not set are left out rather than stored as false.
         EXPECT_EQ(creature->GetBooleanCount(), 0u);
     }},
    {"humanoid of body 7", [] { return Humanoid(7).U16(907, 5); },
     [](StorageObject* creature)
     {
         EXPECT_TRUE(creature->GetOwnBoolean("Humanoid"));
         EXPECT_EQ(creature->GetInteger("Body"), 100001);
         EXPECT_EQ(creature->GetString("Sex"), "Male");
         // The record names only object 5. The greaves, object 479, come with the body, which is
         // why two pieces of equipment are counted.
         EXPECT_EQ(ParentOf(creature->GetEmbed("Equipment[Greaves]")), "Data/Objects/479.xml");
         EXPECT_EQ(ParentOf(creature->GetEmbed("Equipment[Armor]")), "Data/Objects/5.xml");
         EXPECT_EQ(creature->GetEmbedCount(), 2u);
     }},
    {"humanoid of body 3", [] { return Humanoid(3).U16(909, 5).U16(917, 5); },
     [](StorageObject* creature)
     {
         EXPECT_EQ(creature->GetInteger("Body"), 100004);
         EXPECT_EQ(creature->GetString("Sex"), "Female");
         // Unlike body 7, this body brings no greaves along.
         EXPECT_FALSE(creature->HasOwnEmbed("Equipment[Greaves]"));
         EXPECT_TRUE(creature->HasOwnEmbed("Equipment[Shield]"));
         EXPECT_TRUE(creature->HasOwnEmbed("Equipment[Helmet]"));
         // A humanoid's art comes from its body, whatever its resource says.
         EXPECT_EQ(creature->GetFloat("Attack Rate"), static_cast<float>(22.222 / 9));
     }},
    {"humanoid with a resource", [] { return Humanoid(2).U16(20, 1); },
     [](StorageObject* creature)
     {
         // Resource 1 exists and has both sounds and an attack speed of 1, yet none of it reaches
         // a humanoid: the divisor stays 9, where the bat below gets 3.
         EXPECT_FALSE(creature->HasOwnInteger("Art"));
         EXPECT_FALSE(creature->HasOwnString("Sound (take damage)"));
         EXPECT_EQ(creature->GetFloat("Attack Rate"), static_cast<float>(22.222 / 9));
     }},
    {"resource 1", [] { return Monster("Bat").U16(20, 1).U16(972, 96).U16(974, 64); },
     [](StorageObject* creature)
     {
         // The resource's attack speed of 1 gives a divisor of 3, while the 11 of resource 2 is
         // used as it is.
         EXPECT_EQ(creature->GetFloat("Attack Rate"), static_cast<float>(22.222 / 3));
         // The art number is 4000 plus the resource number, so resource 2 gives 4002.
         EXPECT_EQ(creature->GetInteger("Art"), 4001);
         EXPECT_EQ(creature->GetString("Sound (take damage)"), "SfxDir/snd12.wav");
         EXPECT_EQ(creature->GetString("Sound (battle cry)"), "SfxDir/snd13.wav");
         EXPECT_TRUE(creature->GetOwnBoolean("Flying"));
         // The stretch is the record's size over the resource's: 96 / 64 = 1.5 across. Upwards it
         // is 64 / 64 = 1, which changes nothing and is not stored.
         EXPECT_EQ(creature->GetFloat("Stretch X"), 1.5f);
         EXPECT_FALSE(creature->HasOwnFloat("Stretch Y"));
     }},
    {"resource 2", [] { return Monster("Eel").U16(20, 2); },
     [](StorageObject* creature)
     {
         EXPECT_EQ(creature->GetFloat("Attack Rate"), static_cast<float>(22.222 / 11));
         EXPECT_TRUE(creature->GetOwnBoolean("Aquatic"));
         // Resource 2 names no sounds, so no sound path is made up for it.
         EXPECT_FALSE(creature->HasOwnString("Sound (battle cry)"));
         EXPECT_EQ(creature->GetInteger("Art"), 4002);
     }},
    {"resource beyond the file", [] { return Monster("Ghost").U16(20, 9).U16(972, 96).U16(974, 64); },
     [](StorageObject* creature)
     {
         // The file holds two resources, so number 9 is treated like no resource at all. The sizes
         // in the record are then ignored, as there is nothing to divide them by.
         EXPECT_FALSE(creature->HasOwnInteger("Art"));
         EXPECT_FALSE(creature->HasOwnFloat("Stretch X"));
         EXPECT_EQ(creature->GetFloat("Attack Rate"), static_cast<float>(22.222 / 9));
     }},
    {"resistances", [] { return Monster("Imp").U8(548, 25).U8(552, 100); },
     [](StorageObject* creature)
     {
         // Percentages become fractions: 25 is stored as 0.25 and 100 as 1.0. A resistance of zero
         // is left out.
         EXPECT_EQ(creature->GetFloat("Resistance[Fire]"), 0.25f);
         EXPECT_EQ(creature->GetFloat("Resistance[Paralysis]"), 1.0f);
         EXPECT_FALSE(creature->HasOwnFloat("Resistance[Lightning]"));
     }},
    {"name of a dash", [] { return Monster("-").Text(438, 20, "Young Wolf").Text(458, 20, "Wolf"); },
     [](StorageObject* creature)
     {
         // A single dash stands for no name, but the rank names are still taken over.
         EXPECT_FALSE(creature->HasOwnString("Name"));
         EXPECT_EQ(creature->GetString("Name (rank 1)"), "Young Wolf");
         EXPECT_EQ(creature->GetString("Name (rank 2)"), "Wolf");
         EXPECT_FALSE(creature->HasOwnString("Name (rank 3)"));
     }},
    {"six equal names",
     [] {
         LegacyRecord record = Monster("Orc");
         // The five rank names lie 20 bytes apart, at 438, 458, 478, 498 and 518.
         for (std::size_t rank = 0; rank < 5; ++rank)
             record.Fill(438 + 20 * rank, 20, ' ').Text(438 + 20 * rank, 20, "Orc");
         return record;
     },
     [](StorageObject* creature)
     {
         EXPECT_EQ(creature->GetString("Name"), "Orc");
         // A rank name equal to the main name adds nothing and is not stored.
         EXPECT_FALSE(creature->HasOwnString("Name (rank 1)"));
     }},
    {"colour type 1", [] { return Monster("Slime").U16(775, 1).U16(779, 127).U16(781, 60).U16(783, 0); },
     [](StorageObject* creature)
     {
         // Only the presence of a colouring is checked here, not its value.
         EXPECT_FALSE(creature->GetString("Colorization").empty());
         EXPECT_FALSE(creature->HasOwnBoolean("Trippy Color Cycling"));
     }},
    {"colour type 6", [] { return Monster("Slime").U16(775, 6).U16(779, 127).U16(781, 60).U16(783, 0); },
     [](StorageObject* creature)
     {
         EXPECT_TRUE(creature->GetOwnBoolean("Trippy Color Cycling"));
         // The same colouring as type 1 (the record before).
         StorageObject* typeOne = creature->GetStorage()->Get("Data/Creatures/11.xml");
         // 11.xml is the "colour type 1" case, the eleventh in the table. The two records must
         // keep the same values at 779, 781 and 783 for this to hold.
         EXPECT_EQ(creature->GetString("Colorization"), typeOne->GetString("Colorization"));
     }},
    {"colour type 3", [] { return Monster("Shade").U16(775, 3); },
     [](StorageObject* creature) { EXPECT_FALSE(creature->GetString("Colorization").empty()); }},
    {"colour type 5", [] { return Monster("Plain").U16(775, 5).U16(779, 9); },
     [](StorageObject* creature) { EXPECT_FALSE(creature->HasOwnString("Colorization")); }},
    {"colour type 9", [] { return Monster("Tinted").U16(775, 9).U16(779, 128).U8(1041, 200); },
     [](StorageObject* creature) { EXPECT_FALSE(creature->GetString("Colorization").empty()); }},
    {"light", [] { return Monster("Wisp").U16(960, 3).U8(962, 255).U8(963, 128).U8(964, 0); },
     [](StorageObject* creature)
     {
         // The radius is taken over unchanged as a float; of the colour, only its presence is
         // checked.
         EXPECT_TRUE(creature->GetOwnBoolean("Light Source"));
         EXPECT_EQ(creature->GetFloat("Light Radius"), 3.0f);
         EXPECT_FALSE(creature->GetString("Light Color").empty());
     }},
    {"flags", [] { return Monster("Priest").U16(62, 1).U16(64, 1).U8(70, 1).U8(564, 1).U8(565, 1).U32(771, 1).U8(928, 1); },
     [](StorageObject* creature)
     {
         // Seven fields are set but eight flags follow: a peaceful creature is also protected by
         // guards unless the byte at 1026 is set, as in the next case.
         for (const char* key : {"Peaceful", "Protected by Guards", "Guard", "Undead", "Bleeds", "Immortal",
                                 "Holds Conversation", "Placeholder (Legacy)"})
             EXPECT_TRUE(creature->GetOwnBoolean(key)) << key;
     }},
    {"peaceful but unguarded", [] { return Monster("Hermit").U16(62, 1).U8(1026, 1); },
     [](StorageObject* creature)
     {
         EXPECT_TRUE(creature->GetOwnBoolean("Peaceful"));
         EXPECT_FALSE(creature->HasOwnBoolean("Protected by Guards"));
     }},
    {"lore and particles",
     [] { return Monster("Owl").Fill(569, 200, ' ').Text(569, 200, "Wise.").U16(769, 30).U8(965, 4).U8(966, 6); },
     [](StorageObject* creature)
     {
         // The lore field is 200 bytes filled up with blanks, and only the text itself may arrive.
         EXPECT_EQ(creature->GetString("Animal Lore"), "Wise.");
         EXPECT_EQ(creature->GetInteger("Animal Lore Skill"), 30);
         EXPECT_EQ(creature->GetInteger("Attack Particle (Legacy)"), 4);
         EXPECT_EQ(creature->GetInteger("Death Particle (Legacy)"), 6);
     }},
};

class MonstersImporterTest : public ::testing::Test
{
protected:
    MonstersImporterTest()
    {
        // Equipment needs its object template to exist. 479 is the greaves a body can bring along
        // and 5 is what the records above wear.
        data.WriteObject(479, 1);
        data.WriteObject(5, 2);
        // Monsters refer to these by number, counted from 1: the first is flying and has two
        // sounds, the second is aquatic and has none.
        data.WriteTable("resource.msl", {Resource(64, 64, 1).U8(10, 1).U16(36, 12).U16(38, 13),
                                         Resource(64, 64, 11).U8(22, 1)});
    }

    LegacyDataFolder data;
};

TEST_F(MonstersImporterTest, ConvertsEachRecordIntoItsTemplate)
{
    std::vector<LegacyRecord> records;
    // The records must go in table order, since the checks below find each template by its index.
    for (const MonsterCase& test : kCases)
        records.push_back(test.record());
    data.WriteTable("monsters.dat", records);
    ImportMonstersDat(data.storage, data.FileSystem());

    // Numbering starts at 1, so nothing may be saved under 0.
    EXPECT_FALSE(data.storage->Exists("Data/Creatures/0.xml"));
    for (std::size_t index = 0; index < std::size(kCases); ++index)
    {
        SCOPED_TRACE(kCases[index].name);
        kCases[index].check(data.storage->Get("Data/Creatures/" + std::to_string(index + 1) + ".xml"));
    }
}

TEST_F(MonstersImporterTest, MissingFilesAndTemplatesEndTheRun)
{
    // The field at 911 asks for object 6, which was never written. Each import below gets a new
    // storage, so that nothing loaded by the one before can stand in for a missing file.
    data.WriteTable("monsters.dat", {Humanoid(2).U16(911, 6)});
    EXPECT_THROW(ImportMonstersDat(data.NewStorage(), data.FileSystem()), FileNotFoundException);
    std::filesystem::remove(data.Folder() / "resource.msl");
    // A plain monster wears nothing, so the only thing missing now is resource.msl.
    data.WriteTable("monsters.dat", {Monster("Rat")});
    EXPECT_THROW(ImportMonstersDat(data.NewStorage(), data.FileSystem()), FileNotFoundException);
    // An empty resource.msl is accepted, which leaves the creature template as the cause of the
    // last failure.
    data.WriteTable("resource.msl", {});
    std::filesystem::remove(data.Folder() / "Data/Creatures/Templates/Creature.xml");
    EXPECT_THROW(ImportMonstersDat(data.NewStorage(), data.FileSystem()), FileNotFoundException);
}

TEST_F(MonstersImporterTest, EquipmentOfNumberZeroIsNone)
{
    StorageObject* creature = data.storage->CreateObject(nullptr);
    AddLegacyEquipment(data.storage, creature, "Armor", 0);
    // Number 0 must not even leave an empty equipment object behind.
    EXPECT_EQ(creature->GetEmbedCount(), 0u);
    AddLegacyEquipment(data.storage, creature, "Boots", 479);
    StorageObject* boots = creature->GetEmbed("Equipment[Boots]");
    EXPECT_EQ(ParentOf(boots), "Data/Objects/479.xml");

    // Again, or with another object: the same equipment object, whatever it holds, on its template.
    boots->SetString("Engraving", "Mine");
    AddLegacyEquipment(data.storage, creature, "Boots", 479);
    AddLegacyEquipment(data.storage, creature, "Boots", 5);
    // The same pointer proves that the object was kept and moved to template 5, not replaced; its
    // own "Engraving" survives for that reason.
    EXPECT_EQ(creature->GetEmbed("Equipment[Boots]"), boots);
    EXPECT_EQ(ParentOf(boots), "Data/Objects/5.xml");
    EXPECT_EQ(boots->GetString("Engraving"), "Mine");
    // Moving to another template must also take the boots off the old template's list of children,
    // or 479 would still count them.
    EXPECT_EQ(data.storage->Get("Data/Objects/479.xml")->GetChildCount(), 0u);
}

} // namespace
} // namespace Corvanth::Tools
