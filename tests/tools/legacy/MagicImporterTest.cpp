// magic.dat and spelldb2.dat: spell templates with their targeting, skill and description.

#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "support/ExpectThrowText.h"
#include "tools/legacy/MagicImporter.h"
#include "tools/support/LegacyRecord.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth::Tools
{
namespace
{

using Testing::LegacyDataFolder;
using Testing::LegacyRecord;

// Builds magic.dat records field by field, runs ImportMagicDat over them and checks the spell
// templates it leaves in the storage. The fixture writes a readable spelldb2.dat first, so a test
// has only magic.dat to write, or replaces one of the two files to make the import fail. Records
// and templates are matched by position alone, so the order in which a test lists its records
// decides which template it must look at.
LegacyRecord Spell(const std::string& name, std::uint8_t target = 0, std::uint8_t spellClass = 0)
{
    LegacyRecord record(Testing::kSpellRecord);
    // Both text fields are filled with blanks before the text goes in, so the checks for "Heal"
    // and "Kal Vas" pass only if the importer drops the blanks at the end.
    record.Fill(4, 50, ' ').Text(4, 50, name).Fill(54, 50, ' ').Text(54, 50, "Kal Vas");
    return record.U8(104, target).U8(117, spellClass);
}

// Spell templates count from 1: record i is Data/Spells/<i + 1>.xml.
StorageObject* SpellAt(ObjectStorage* storage, int record)
{
    return storage->Get("Data/Spells/" + std::to_string(record + 1) + ".xml");
}

class MagicImporterTest : public ::testing::Test
{
protected:
    // Only "Fire Ball" has a description here; a spell of another name shows what happens without
    // an entry.
    MagicImporterTest() { data.WriteFile("spelldb2.dat", "[Descriptions]\r\nFire Ball=A ball of fire.\r\n"); }

    LegacyDataFolder data;
};

TEST_F(MagicImporterTest, WritesOneTemplatePerNamedRecord)
{
    LegacyRecord zeroes(Testing::kSpellRecord);
    // The lengths 12 and 7 are given because a plain literal would end at its first zero byte.
    // With the zeroes taken out, the texts read "Fire Ball" and "InFlam".
    zeroes.Text(4, 50, std::string("Fire\0\0 Ball\0", 12)).Text(54, 50, std::string("In\0Flam", 7));
    // The negative value shows that the field is signed: read as unsigned, the same two bytes
    // would give 65531.
    zeroes.I16(113, -5).I16(115, 3);
    std::string bytes = LegacyRecord::Join({zeroes, Spell("Heal")});
    // The 44 extra bytes are less than a record, whose class byte alone lies at 117. They must
    // make neither a third template nor an error.
    data.WriteFile("magic.dat", bytes + std::string(44, 'x'));
    ImportMagicDat(data.storage, data.FileSystem());

    StorageObject* ball = SpellAt(data.storage, 0);
    EXPECT_EQ(ball->GetString("Name"), "Fire Ball");
    EXPECT_EQ(ball->GetString("Class"), "Spell");
    // No zero byte reaches a document.
    EXPECT_EQ(ball->GetString("Casting Words"), "InFlam");
    // The icon and art paths and the lookup in spelldb2.dat all use the name after its zero bytes
    // are gone.
    EXPECT_EQ(ball->GetString("Icon"), "Art/Spells/Fire Ball (icon).png");
    EXPECT_EQ(ball->GetString("Art"), "Art/Spells/Fire Ball.png");
    EXPECT_EQ(ball->GetInteger("Mana Usage"), -5);
    EXPECT_EQ(ball->GetInteger("Mana Usage Increment"), 3);
    EXPECT_EQ(ball->GetString("Description"), "A ball of fire.");
    StorageObject* heal = SpellAt(data.storage, 1);
    EXPECT_EQ(heal->GetString("Casting Words"), "Kal Vas");
    EXPECT_FALSE(heal->HasOwnString("Description"));
    EXPECT_FALSE(data.storage->Exists("Data/Spells/3.xml"));
}

TEST_F(MagicImporterTest, SkipsRecordsWithoutAName)
{
    // The first record never has a name written and the second has one of blanks only; both count
    // as nameless. They still use up their numbers, so "Light" becomes 3.xml and not 1.xml.
    data.WriteTable("magic.dat", {LegacyRecord(Testing::kSpellRecord), Spell(""), Spell("Light")});
    ImportMagicDat(data.storage, data.FileSystem());
    EXPECT_FALSE(data.storage->Exists("Data/Spells/1.xml"));
    EXPECT_FALSE(data.storage->Exists("Data/Spells/2.xml"));
    EXPECT_EQ(SpellAt(data.storage, 2)->GetString("Name"), "Light");
}

TEST_F(MagicImporterTest, TargetKindsAndClasses)
{
    struct Case
    {
        LegacyRecord record;
        const char* targeting;
        const char* legacyTargeting;
        const char* skill;
        const char* code;
    };
    // A nullptr marks a key the template must not have. The class picks the skill (0 to 13.xml, 1
    // to 12.xml, 2 to 14.xml, 3 to 15.xml, 4 to 17.xml), and class 7 gets none. The code is the
    // low byte of the field at 105 as two hex digits, so 0x010a gives "0a". Target kinds 0 and 5
    // leave out all of these keys, even with the valid class 2.
    const Case cases[] = {
        {Spell("Firewall", 3, 2).U16(105, 0x010a), "Coordinates", "Firewall", "Data/Skills/14.xml", "0a"},
        {Spell("Bolt", 1, 0).U16(105, 0xff), "Coordinates", nullptr, "Data/Skills/13.xml", "ff"},
        {Spell("Curse", 2, 1), "Creature", nullptr, "Data/Skills/12.xml", "00"},
        {Spell("Aura", 4, 3), "Automatic", nullptr, "Data/Skills/15.xml", "00"},
        {Spell("Ward", 4, 4), "Automatic", nullptr, "Data/Skills/17.xml", "00"},
        {Spell("Odd", 1, 7), "Coordinates", nullptr, nullptr, "00"},
        {Spell("Inert", 0, 2), nullptr, nullptr, nullptr, nullptr},
        {Spell("Strange", 5, 2), nullptr, nullptr, nullptr, nullptr},
    };
    std::vector<LegacyRecord> records;
    for (const Case& test : cases)
        records.push_back(test.record);
    data.WriteTable("magic.dat", records);
    ImportMagicDat(data.storage, data.FileSystem());

    for (std::size_t index = 0; index < std::size(cases); ++index)
    {
        const Case& test = cases[index];
        // Even the records without a usable target kind have a template, so every index can be
        // looked up.
        StorageObject* spell = SpellAt(data.storage, static_cast<int>(index));
        SCOPED_TRACE(std::string(spell->GetString("Name")));
        const auto expect = [spell](const char* key, const char* value) { Testing::ExpectOwnString(spell, key, value); };
        expect("Action", test.targeting == nullptr ? nullptr : "Target");
        expect("Targeting", test.targeting);
        expect("Targeting (legacy)", test.legacyTargeting);
        expect("Skill", test.skill);
        expect("Code", test.code);
    }
}

TEST_F(MagicImporterTest, FaultsEndTheRunBeforeAnyTemplate)
{
    // No magic.dat has been written at this point.
    EXPECT_THROW(ImportMagicDat(data.storage, data.FileSystem()), FileNotFoundException);
    data.WriteTable("magic.dat", {Spell("Heal")});
    // The colon in the value is outside the INI dialect, so the load fails. The importer puts the
    // file name in front of the INI reader's own message.
    data.WriteFile("spelldb2.dat", "[Descriptions]\r\nHeal=Heals: a lot.\r\n");
    Testing::ExpectThrowText<BadImageFormatException>([&] { ImportMagicDat(data.storage, data.FileSystem()); },
                                                      "spelldb2.dat: Parsing error reading INI file.");
    // The record itself was good, so the descriptions must be read before the first template is
    // made.
    EXPECT_FALSE(data.storage->Exists("Data/Spells/1.xml"));
    std::filesystem::remove(data.Folder() / "spelldb2.dat");
    // The magic.dat written above is still there, which leaves spelldb2.dat as the missing file.
    EXPECT_THROW(ImportMagicDat(data.storage, data.FileSystem()), FileNotFoundException);
}

} // namespace
} // namespace Corvanth::Tools
