// skills.dat and the skill-creation INI files: actions, targeting, codes and creation documents.

#include "core/Exceptions.h"
#include "data/storage/EmbedArray.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "support/ExpectThrowText.h"
#include "tools/legacy/SkillsImporter.h"
#include "tools/support/LegacyRecord.h"

#include <gtest/gtest.h>

namespace Corvanth::Tools
{
namespace
{

using Testing::LegacyDataFolder;
using Testing::LegacyRecord;

// Builds a skill record with its text fields padded with spaces: name at 0, creation code at 23
// and title at 35. Bytes 20 to 22 are the kind and two numbers, whose use depends on the kind.
LegacyRecord Skill(const std::string& name, std::uint8_t kind, std::uint8_t first = 0, std::uint8_t second = 0,
                   const std::string& code = "")
{
    LegacyRecord record(Testing::kSkillRecord);
    record.Fill(0, 20, ' ').Text(0, 20, name).U8(20, kind).U8(21, first).U8(22, second);
    record.Fill(23, 10, ' ').Text(23, 10, code).Fill(35, 25, ' ').Text(35, 25, "Master");
    return record;
}

// Two entries for the creation window. The first skips skill1, so a gap must not end the list of
// requirements. The second has skill number 0, a char1 that is too short and no char2. Both use
// object 7 for their picture.
const char* const kSmithing = "[Opts]\r\ncount=2\r\n"
                              "[Inf0]\r\nname=Iron Sword\r\npicture=7\r\nskill0=5\r\nskill0val=30\r\n"
                              "skill2=2\r\nskill2val=12\r\nchar1=abc18\r\nchar2=xyz171\r\n"
                              "[Inf1]\r\nname=Nail\r\npicture=7\r\nskill1=0\r\nskill1val=40\r\nchar1=ab\r\n";

// Gives each test an object 7 with picture 5012 and a smithing.ext that refers to it. A test that
// needs other entries overwrites the file.
class SkillsImporterTest : public ::testing::Test
{
protected:
    SkillsImporterTest()
    {
        data.WriteObject(7, 5012);
        data.WriteFile("smithing.ext", kSmithing);
    }

    StorageObject* SkillAt(ObjectStorage* storage, int file) const
    {
        return storage->Get("Data/Skills/" + std::to_string(file) + ".xml");
    }

    LegacyDataFolder data;
};

TEST_F(SkillsImporterTest, ActionsByKind)
{
    // A null pointer stands for a key that the skill must not have.
    struct Case
    {
        LegacyRecord record;
        const char* action;
        const char* targeting;
        const char* legacyTargeting;
        const char* code;
    };
    // Kind 7 writes both bytes as lowercase hex, so 0x12 and 0xab give "12ab". Kind 2 uses only
    // the first, which is why its 0x77 does not appear. Kind 8 has the fixed code "2B" whatever
    // its byte says. Kinds 3 and 4 share the target "Creature" and differ in the legacy key.
    const Case cases[] = {
        {Skill("Lore", 7, 0x12, 0xab), "Target", "Automatic", nullptr, "12ab"},
        {Skill("Heal", 2, 0x05, 0x77), "Target", "Creature", nullptr, "05"},
        {Skill("Steal", 3, 0x10), "Target", "Creature", "Player", "10"},
        {Skill("Tame", 4, 0xff), "Target", "Creature", "Monster", "ff"},
        {Skill("Lockpick", 5, 1), "Target", "Object|Portal", nullptr, "01"},
        {Skill("Dig", 6, 2), "Target", "Coordinates", nullptr, "02"},
        {Skill("Herb Lore", 11, 3), "Target", "Object|Plant", nullptr, "03"},
        {Skill("Barter", 8, 9), "Trade", nullptr, nullptr, "2B"},
        {Skill("Swim", 0, 4), nullptr, nullptr, nullptr, nullptr},
        {Skill("Run", 1, 4), nullptr, nullptr, nullptr, nullptr},
        {Skill("Pray", 10, 4), nullptr, nullptr, nullptr, nullptr},
        {Skill("Sing", 12, 4), nullptr, nullptr, nullptr, nullptr},
    };
    std::vector<LegacyRecord> records;
    for (const Case& test : cases)
        records.push_back(test.record);
    data.WriteTable("skills.dat", records);
    ImportSkillActions(data.storage, data.FileSystem());

    for (std::size_t index = 0; index < std::size(cases); ++index)
    {
        const Case& test = cases[index];
        // Skill files count from 1 although records count from 0, so record 0 is
        // Data/Skills/1.xml.
        StorageObject* skill = SkillAt(data.storage, static_cast<int>(index) + 1);
        const std::string name(skill->GetString("Name"));
        SCOPED_TRACE(name);
        EXPECT_EQ(skill->GetString("Class"), "Skill");
        EXPECT_EQ(skill->GetString("Specialization Title"), "Master");
        EXPECT_EQ(skill->GetString("Icon"), "Art/Skills/" + name + " (icon).png");
        EXPECT_EQ(skill->GetString("Art"), "Art/Skills/" + name + ".png");
        const auto expect = [skill](const char* key, const char* value) { Testing::ExpectOwnString(skill, key, value); };
        expect("Action", test.action);
        expect("Targeting", test.targeting);
        expect("Targeting (legacy)", test.legacyTargeting);
        expect("Code", test.code);
        if (test.action == nullptr)
        {
            // The five are the name, class, title, icon and art checked above. Such a kind adds
            // nothing else.
            EXPECT_EQ(skill->GetStringCount(), 5u);
        }
    }
}

TEST_F(SkillsImporterTest, SkipsRecordsWithoutAName)
{
    LegacyRecord zeroPadded(Testing::kSkillRecord);
    // The length is given because a string made from the bare literal would end at the zero after
    // "Fi". The zero inside the name is dropped, which leaves "Fire".
    zeroPadded.Text(0, 20, std::string("Fi\0re", 5)).U8(20, 2);
    // A name of spaces and a name of zero bytes both count as empty. Skipped records still use up
    // their number, so the third record becomes 3.xml and not 1.xml.
    data.WriteTable("skills.dat", {Skill("", 2), LegacyRecord(Testing::kSkillRecord), zeroPadded});
    ImportSkillActions(data.storage, data.FileSystem());
    EXPECT_FALSE(data.storage->Exists("Data/Skills/1.xml"));
    EXPECT_FALSE(data.storage->Exists("Data/Skills/2.xml"));
    EXPECT_EQ(SkillAt(data.storage, 3)->GetString("Name"), "Fire");
}

TEST_F(SkillsImporterTest, CreationSkillsBuildTheirDocuments)
{
    // Three ways to have no entries: a count of 0, a section without a count and an empty file.
    // Each must still lead to a document with an empty list.
    data.WriteFile("enchant.ext", "[Opts]\r\ncount=0\r\n");
    data.WriteFile("goldsmith.ext", "[Opts]\r\n");
    data.WriteFile("tailor job.ext", "");
    // The code in lower case gives the name of the INI file: "SMITHING" reads smithing.ext.
    data.WriteTable("skills.dat", {Skill("Scribery", 9, 0, 0, "SCRIBERY"), Skill("Smithing", 9, 0, 0, "SMITHING"),
                                   Skill("Enchanting", 9, 0, 0, "ENCHANT"), Skill("Goldsmithing", 9, 0, 0, "GOLDSMITH"),
                                   Skill("Tailoring", 9, 0, 0, "tailor job")});
    ImportSkillActions(data.storage, data.FileSystem());

    // No "scribery.ext" exists: it is never read.
    StorageObject* scribery = SkillAt(data.storage, 1);
    EXPECT_EQ(scribery->GetString("Action"), "Bring Up Creation GUI");
    EXPECT_EQ(scribery->GetString("Creation GUI Type"), "Scribery");
    // Scribery has a window type of its own and no list of entries, so it points to no document.
    EXPECT_FALSE(scribery->HasOwnString("Data"));

    // The document name is not always the code: SMITHING becomes Blacksmithing and ENCHANT becomes
    // Enchanting, while "tailor job" only gets capitals. The same name picks the layout.
    const struct
    {
        int skill;
        const char* document;
        const char* layout;
    } documents[] = {
        {2, "Data/Skills/Creation/Blacksmithing.xml", "Gui/Forms/Skills/Creation/Blacksmithing/Layout.xml"},
        {3, "Data/Skills/Creation/Enchanting.xml", "Gui/Forms/Skills/Creation/Enchanting/Layout.xml"},
        {4, "Data/Skills/Creation/Goldsmithing.xml", "Gui/Forms/Skills/Creation/Goldsmithing/Layout.xml"},
        {5, "Data/Skills/Creation/Tailor Job.xml", "Gui/Forms/Skills/Creation/Tailor Job/Layout.xml"},
    };
    for (const auto& test : documents)
    {
        StorageObject* skill = SkillAt(data.storage, test.skill);
        EXPECT_EQ(skill->GetString("Creation GUI Type"), "Standard");
        EXPECT_EQ(skill->GetString("Data"), test.document);
        StorageObject* document = data.storage->Get(test.document);
        EXPECT_EQ(document->GetString("Creation GUI"), test.layout);
        // Every document holds its own (maybe empty) entry list.
        EXPECT_TRUE(EmbedArray(document, "Entries").IsOwn()) << test.document;
    }

    const EmbedArray entries(data.storage->Get("Data/Skills/Creation/Blacksmithing.xml"), "Entries");
    ASSERT_EQ(entries.Count(), 2u);
    StorageObject* sword = entries.At(0);
    EXPECT_EQ(sword->GetString("Name"), "Iron Sword");
    // The INI file gives an object number, not a picture. The 7 is looked up as an object, and
    // that object's picture 5012 is stored.
    EXPECT_EQ(sword->GetInteger("Preview Picture"), 5012);
    // Skill numbers count from 1: skill 5 is the fifth skill template.
    EXPECT_EQ(sword->GetFloat("Requires[Skill[Data/Skills/5.xml]]"), 30.0f);
    EXPECT_EQ(sword->GetFloat("Requires[Skill[Data/Skills/2.xml]]"), 12.0f);
    // Exactly two requirements, so the missing skill1 has left no key behind.
    EXPECT_EQ(sword->GetFloatCount(), 2u);
    // The number follows three leading characters and is turned from decimal into two hex digits:
    // "abc18" gives 18, which is 12, and "xyz171" gives 171, which is ab.
    EXPECT_EQ(sword->GetString("Code"), "12ab");
    StorageObject* nail = entries.At(1);
    EXPECT_EQ(nail->GetString("Name"), "Nail");
    // Skill number 0 means no skill, so its value of 40 is ignored.
    EXPECT_EQ(nail->GetFloatCount(), 0u);
    // Too short, or missing: no number to read.
    EXPECT_EQ(nail->GetString("Code"), "0000");
}

TEST_F(SkillsImporterTest, RunningTwiceLeavesOneSetOfEntries)
{
    data.WriteTable("skills.dat", {Skill("Smithing", 9, 0, 0, "SMITHING")});
    ImportSkillActions(data.storage, data.FileSystem());
    // The same storage still holds the entries of the first run. They have to be replaced, since
    // adding to them would give four.
    ImportSkillActions(data.storage, data.FileSystem());
    EXPECT_EQ(EmbedArray(data.storage->Get("Data/Skills/Creation/Blacksmithing.xml"), "Entries").Count(), 2u);

    // Over a saved document too.
    data.storage->SaveAll();
    // A new storage has to take the document from the saved file, so this run meets entries that
    // were loaded and not just built.
    ObjectStorage* again = data.NewStorage();
    ImportSkillActions(again, data.FileSystem());
    again->SaveAll();
    // A third storage reads what the second one saved, which checks the entries on disk and not
    // those in memory.
    ObjectStorage* loaded = data.NewStorage();
    const EmbedArray entries(loaded->Get("Data/Skills/Creation/Blacksmithing.xml"), "Entries");
    ASSERT_EQ(entries.Count(), 2u);
    EXPECT_EQ(entries.At(1)->GetString("Name"), "Nail");
    EXPECT_EQ(entries.At(0)->GetString("Code"), "12ab");
}

TEST_F(SkillsImporterTest, FaultsEndTheRun)
{
    // Replaces skills.dat with a single record and imports it into a new storage, so that no fault
    // depends on what an earlier call left behind.
    const auto run = [this](const LegacyRecord& record)
    {
        data.WriteTable("skills.dat", {record});
        ImportSkillActions(data.NewStorage(), data.FileSystem());
    };
    // For kind 9 the code becomes part of a file name, so steps upwards, leading slashes, drive
    // prefixes and control characters are refused before a file is opened.
    for (const char* code : {"../X", "/X", "\\X", "C:X", "A\x01"})
        Testing::ExpectThrowText<BadImageFormatException>([&] { run(Skill("Bad", 9, 0, 0, code)); },
                                                          "skills.dat record 0: bad creation code.");
    // A code that no window uses is no path.
    EXPECT_NO_THROW(run(Skill("Fine", 2, 0, 0, "../X")));

    // The count is checked before the entries are read: this file has no entry sections, yet the
    // error is about the count.
    data.WriteFile("smithing.ext", "[Opts]\r\ncount=65536\r\n");
    Testing::ExpectThrowText<BadImageFormatException>([&] { run(Skill("Smithing", 9, 0, 0, "SMITHING")); },
                                                      "smithing.ext: bad entry count.");
    // No object 8 was written, so the lookup of the preview picture fails and ends the run. The
    // entry is not kept without a picture.
    data.WriteFile("smithing.ext", "[Opts]\r\ncount=1\r\n[Inf0]\r\npicture=8\r\n");
    EXPECT_THROW(run(Skill("Smithing", 9, 0, 0, "SMITHING")), FileNotFoundException);
    // A line starting with a semicolon is not accepted as a comment but is a parsing error, and
    // the message puts the name of the INI file in front.
    data.WriteFile("smithing.ext", "; not this dialect\r\n");
    Testing::ExpectThrowText<BadImageFormatException>([&] { run(Skill("Smithing", 9, 0, 0, "SMITHING")); },
                                                      "smithing.ext: Parsing error reading INI file.");
    // Unlike Scribery, other creation skills must have their INI file, and there is no mining.ext.
    EXPECT_THROW(run(Skill("Mining", 9, 0, 0, "MINING")), FileNotFoundException);
    std::filesystem::remove(data.Folder() / "skills.dat");
    EXPECT_THROW(ImportSkillActions(data.storage, data.FileSystem()), FileNotFoundException);
    // Called directly, the name comes from the caller and not from a data file, so the same kind
    // of bad name is reported as an invalid argument and not as a bad file format.
    EXPECT_THROW(ImportSkillCreation(data.storage, data.FileSystem(), "../x"), std::invalid_argument);
}

} // namespace
} // namespace Corvanth::Tools
