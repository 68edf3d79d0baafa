// Velmor.Client -convert as its own process on a data folder of old files: every converter runs,
// every template is saved, and the saved documents load back.

#include "data/storage/EmbedArray.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "support/CommandOutput.h"
#include "support/TempDir.h"
#include "tools/support/LegacyRecord.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth::Tools
{
namespace
{

using Testing::LegacyDataFolder;
using Testing::LegacyRecord;

// The program without a display (SDL's dummy video driver) and with a private settings folder;
// the output is what it wrote on standard error.
Testing::CommandOutput RunConvert(const std::filesystem::path& dataFolder, const std::filesystem::path& config,
                                  const std::string& environment = "")
{
    return Testing::RunCommandLine("env -u DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "
                                   "XDG_CONFIG_HOME='" + config.string() + "' " + environment + "'" +
                                   VELMOR_CLIENT_PROGRAM +
                                   "' -service corvanth -datadir '" + dataFolder.string() +
                                   "' -convert 2>&1 >/dev/null");
}

// One small file of each kind: two modifiers, a sword and a greaves item, a targeted skill and a
// smithing skill whose entry shows the sword, a spell, and a humanoid wearing the greaves.
void WriteOldFiles(const LegacyDataFolder& data)
{
    data.WriteTable("prefsuff.dat", {LegacyRecord(Testing::kPrefixSuffixRecord).Text(0, 32, "Sharp").I16(34, 5),
                                     LegacyRecord(Testing::kPrefixSuffixRecord).Text(0, 32, "of Doom")});
    LegacyRecord sword(Testing::kObjectRecord);
    sword.Text(0, 25, "Sword").Text(25, 25, "Swords").U8(54, 1).U8(71, 1).U8(53, 9).U8(75, 2).U8(76, 8);
    sword.Fill(81, 6, static_cast<char>(127));
    LegacyRecord greaves(Testing::kObjectRecord);
    greaves.Text(0, 25, "Greaves").U8(54, 23).U8(77, 4).U8(88, 20).U8(87, 20).Fill(81, 6, static_cast<char>(127));
    data.WriteTable("objects.dat", {greaves, sword});
    data.WriteObject(479, 3);

    LegacyRecord heal(Testing::kSkillRecord);
    heal.Text(0, 20, "Healing").U8(20, 2).U8(21, 5);
    LegacyRecord smithing(Testing::kSkillRecord);
    smithing.Text(0, 20, "Smithing").U8(20, 9).Text(23, 10, "SMITHING");
    data.WriteTable("skills.dat", {heal, smithing});
    data.WriteFile("smithing.ext", "[Opts]\r\ncount=1\r\n[Inf0]\r\nname=Sword\r\npicture=1\r\nskill0=2\r\n"
                                   "skill0val=10\r\nchar1=abc18\r\nchar2=xyz171\r\n");

    data.WriteTable("magic.dat", {LegacyRecord(Testing::kSpellRecord).Text(4, 50, "Fire Ball").U8(104, 2).U8(117, 1)});
    data.WriteFile("spelldb2.dat", "[Descriptions]\r\nFire Ball=A ball of fire.\r\n");

    LegacyRecord guard(Testing::kMonsterRecord);
    guard.Text(0, 14, "Guard").U16(14, 80).U8(905, 1).U8(906, 0).U16(907, 0).U16(911, 1);
    data.WriteTable("monsters.dat", {guard});
    data.WriteTable("resource.msl", {});
}

TEST(ConvertModeTest, ConvertsEveryFileAndSavesTemplatesThatLoadBack)
{
    LegacyDataFolder data;
    Testing::TempDir config;
    WriteOldFiles(data);
    // The program makes the folders it saves into.
    for (const char* folder : {"Data/Skills", "Data/Spells", "Data/Objects/Modifiers"})
        std::filesystem::remove_all(data.Folder() / folder);

    const Testing::CommandOutput result = RunConvert(data.Folder().Path(), config.Path());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Conversion complete.\n"), std::string::npos) << result.output;
    // Neither the archives nor the window came up.
    EXPECT_EQ(result.output.find("Gui/VFS.xml"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Supports fragment programs?"), std::string::npos) << result.output;

    for (const char* file : {"Data/Objects/Modifiers/0.xml", "Data/Objects/Modifiers/1.xml", "Data/Objects/0.xml",
                             "Data/Objects/1.xml", "Data/Skills/1.xml", "Data/Skills/2.xml",
                             "Data/Skills/Creation/Blacksmithing.xml", "Data/Spells/1.xml", "Data/Creatures/1.xml"})
        EXPECT_TRUE(std::filesystem::exists(data.Folder() / file)) << file;
    // A kind template gains only the list of the templates that inherit from it.
    EXPECT_NE(data.Read("Data/Objects/Templates/Weapons/Sword.xml").find("<Child Filename=\"Data/Objects/1.xml\" />"),
              std::string::npos);

    ObjectStorage* storage = data.NewStorage();
    EXPECT_EQ(storage->Get("Data/Objects/Modifiers/0.xml")->GetText("Format"), u"Sharp {Object Name}");
    EXPECT_EQ(storage->Get("Data/Objects/Modifiers/0.xml")->GetString("Bonus[Stat[Stamina]]"), "+5");
    StorageObject* sword = storage->Get("Data/Objects/1.xml");
    EXPECT_EQ(sword->GetParent()->GetName(), "Data/Objects/Templates/Weapons/Sword.xml");
    EXPECT_EQ(sword->GetString("Damage[Physical]"), "2 to 8");
    EXPECT_EQ(storage->Get("Data/Skills/1.xml")->GetString("Code"), "05");
    StorageObject* smithing = storage->Get("Data/Skills/2.xml");
    EXPECT_EQ(smithing->GetString("Data"), "Data/Skills/Creation/Blacksmithing.xml");
    const EmbedArray entries(storage->Get("Data/Skills/Creation/Blacksmithing.xml"), "Entries");
    ASSERT_EQ(entries.Count(), 1u);
    // The entry shows the sword converted earlier in the same run.
    EXPECT_EQ(entries.At(0)->GetInteger("Preview Picture"), 5009);
    EXPECT_EQ(entries.At(0)->GetFloat("Requires[Skill[Data/Skills/2.xml]]"), 10.0f);
    StorageObject* spell = storage->Get("Data/Spells/1.xml");
    EXPECT_EQ(spell->GetString("Description"), "A ball of fire.");
    EXPECT_EQ(spell->GetString("Skill"), "Data/Skills/12.xml");
    StorageObject* guard = storage->Get("Data/Creatures/1.xml");
    EXPECT_EQ(guard->GetParent()->GetName(), "Data/Creatures/Templates/Creature.xml");
    EXPECT_EQ(guard->GetString("Sex"), "Male");
    StorageObject* worn = guard->GetEmbed("Equipment[Weapon]");
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->GetParent()->GetName(), "Data/Objects/1.xml");
    ASSERT_NE(guard->GetEmbed("Equipment[Greaves]"), nullptr);
    EXPECT_EQ(guard->GetEmbed("Equipment[Greaves]")->GetInteger("Picture (in inventory)"), 3);

    // A second run over its own output ends the same way and changes nothing.
    const std::string swordFile = data.Read("Data/Objects/1.xml");
    const std::string documentFile = data.Read("Data/Skills/Creation/Blacksmithing.xml");
    const std::string creatureFile = data.Read("Data/Creatures/1.xml");
    const std::string kindFile = data.Read("Data/Objects/Templates/Weapons/Sword.xml");
    const Testing::CommandOutput again = RunConvert(data.Folder().Path(), config.Path());
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(data.Read("Data/Objects/1.xml"), swordFile);
    EXPECT_EQ(data.Read("Data/Skills/Creation/Blacksmithing.xml"), documentFile);
    EXPECT_EQ(data.Read("Data/Creatures/1.xml"), creatureFile);
    EXPECT_EQ(data.Read("Data/Objects/Templates/Weapons/Sword.xml"), kindFile);
}

TEST(ConvertModeTest, AFailedConverterEndsTheRunWithItsError)
{
    LegacyDataFolder data;
    Testing::TempDir config;
    WriteOldFiles(data);
    std::filesystem::remove(data.Folder() / "magic.dat");

    // The failure ends in the crash filter: its report names the error, and the relaunched report
    // mode, told to send it to a web service that is not there, keeps the log.
    const Testing::CommandOutput result =
        RunConvert(data.Folder().Path(), config.Path(), "VELMOR_MESSAGE_BOX_ANSWER=yes VELMOR_WEB_TLS_PORT=1 ");
    EXPECT_EQ(result.exitCode, 123) << result.output;
    EXPECT_EQ(result.output.find("Conversion complete."), std::string::npos) << result.output;
    const std::string log = Testing::TempDir::ReadFile(config.Path() / "Corvanth Studios/Velmor/CRASHES.TXT");
    EXPECT_NE(log.find("File 'magic.dat' was not found."), std::string::npos) << log;
    // Nothing was saved: the converters before it only changed the storage.
    EXPECT_FALSE(std::filesystem::exists(data.Folder() / "Data/Objects/0.xml"));
}

} // namespace
} // namespace Corvanth::Tools
