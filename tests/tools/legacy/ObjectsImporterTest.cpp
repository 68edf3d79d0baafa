// objects.dat: kind templates, pictures, weapon, armor and potion values, durability, bonuses,
// art, light, colouring and requirements of the item templates.

#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/ExpectThrowText.h"
#include "tools/legacy/ObjectsImporter.h"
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

// A named item of the type whose stat bytes say "no bonus" (127).
LegacyRecord Item(std::uint8_t type)
{
    // The bytes that no call below sets stay zero, so a case spells out just the fields it is
    // about. The setters return the record, which lets a case chain its own values and overwrite
    // defaults given here.
    LegacyRecord record(Testing::kObjectRecord);
    // Both names sit in fixed fields of 25 bytes padded with spaces, singular at 0 and plural at
    // 25. The "unknown type" case expects "Thing" and "Things", so the padding must be gone after
    // the import. Byte 54 holds the type.
    record.Fill(0, 25, ' ').Text(0, 25, "Thing").Fill(25, 25, ' ').Text(25, 25, "Things").U8(54, type);
    // The six stat bytes 81 to 86 are biased by 127, so a zero left here would not be neutral but
    // far below it. Every case would then get unwanted stat bonuses, and the exact key counts of
    // "unknown type" would fail.
    record.Fill(81, 6, static_cast<char>(127));
    return record;
}

// Gives the name of the item's direct parent, or an empty string when it has none, so a missing
// parent shows up as a failed comparison and not as a null dereference.
std::string ParentOf(StorageObject* item)
{
    return item->GetParent() == nullptr ? std::string() : item->GetParent()->GetName();
}

// One record and what its template must hold after the import. The record is a function, so it is
// built while the test runs and not during static initialisation. The check receives the finished
// template from storage.
struct ItemCase
{
    const char* name;
    std::function<LegacyRecord()> record;
    std::function<void(StorageObject*)> check;
};

// The position of a case is its record number and so the number of its file: the first becomes
// Data/Objects/0.xml. The case "no colouring removes an older one" must stay second to last,
// because the test finds it by counting back from the end when it plants an older document.
const ItemCase kItemCases[] = {
    {"weapon kind 2 is a mace", [] { return Item(1).U8(71, 2); },
     [](StorageObject* item) { EXPECT_EQ(ParentOf(item), "Data/Objects/Templates/Weapons/Mace.xml"); }},
    {"weapon kind 9 stays a weapon", [] { return Item(1).U8(71, 9); },
     [](StorageObject* item) { EXPECT_EQ(ParentOf(item), "Data/Objects/Templates/Weapon.xml"); }},
    {"named parent", [] { return Item(1).Text(254, 30, "X.xml"); },
     [](StorageObject* item) { EXPECT_EQ(ParentOf(item), "Data/Objects/X.xml"); }},
    {"unknown type", [] { return Item(42); },
     [](StorageObject* item)
     {
         // A type with no kind of its own still gets a parent, the general object template.
         EXPECT_EQ(ParentOf(item), "Data/Objects/Templates/Object.xml");
         EXPECT_EQ(item->GetString("Name (singular)"), "Thing");
         EXPECT_EQ(item->GetString("Name (plural)"), "Things");
         // No stat, picture, art, durability or colouring key for an item of nothing.
         EXPECT_EQ(item->GetStringCount(), 2u);
         // The counts cover keys that no single check names: if the importer began to write a
         // default, such as a weight of 0, this case would fail.
         EXPECT_EQ(item->GetIntegerCount(), 0u);
         EXPECT_EQ(item->GetFloatCount(), 0u);
         EXPECT_EQ(item->GetBooleanCount(), 0u);
     }},
    {"pictures", [] { return Item(42).U8(52, 3).U8(150, 1).U8(53, 2).U16(124, 7).U16(130, 9).U16(50, 4).U16(65, 6); },
     [](StorageObject* item)
     {
         // Picture numbers are offset by 5000, so byte 52 with 3 gives 5003.
         EXPECT_EQ(item->GetInteger("Picture (on map)"), 5003);
         // Byte 150 is the high byte of the inventory picture and byte 53 the low one: 1 * 256 + 2
         // = 258, and 5000 + 258 = 5258.
         EXPECT_EQ(item->GetInteger("Picture (in inventory)"), 5258);
         EXPECT_EQ(item->GetInteger("Picture (locked down)"), 5007);
         EXPECT_EQ(item->GetInteger("Locked Down Vertical Offset (legacy)"), 9);
         EXPECT_EQ(item->GetInteger("Weight"), 4);
         EXPECT_EQ(item->GetInteger("Uses Left"), 6);
         // The art database has the female map picture only.
         EXPECT_EQ(item->GetInteger("Picture (on map) (sex: Female)"), 15003);
         // The female variant lies 10000 above the plain picture. For the map that is 15003, which
         // the fixture inserts; for the inventory it would be 15258, which has no row, so no key
         // is written.
         EXPECT_FALSE(item->HasOwnInteger("Picture (in inventory) (sex: Female)"));
     }},
    {"map picture 0", [] { return Item(42).U8(53, 2); },
     [](StorageObject* item)
     {
         // Zero means that there is no map picture, so the key must be missing and not hold 5000.
         // The inventory picture is handled separately and still comes out as 5000 + 2.
         EXPECT_FALSE(item->HasOwnInteger("Picture (on map)"));
         EXPECT_EQ(item->GetInteger("Picture (in inventory)"), 5002);
     }},
    {"stat bytes", [] { return Item(42).U8(81, 130).U8(83, 120).U8(86, 128); },
     [](StorageObject* item)
     {
         // The bonus is the byte minus 127, written with its sign: 130 gives +3, 120 gives -7 and
         // 128 gives +1.
         EXPECT_EQ(item->GetString("Bonus[Stat[Stamina]]"), "+3");
         EXPECT_EQ(item->GetString("Bonus[Stat[Strength]]"), "-7");
         EXPECT_EQ(item->GetString("Bonus[Stat[Magic]]"), "+1");
         // These stats kept the 127 from Item, and a difference of zero writes no key at all, not
         // "+0".
         EXPECT_FALSE(item->HasOwnString("Bonus[Stat[Intelligence]]"));
         EXPECT_FALSE(item->HasOwnString("Bonus[Stat[Defense]]"));
     }},
    {"indestructible", [] { return Item(5).U8(87, 255).U8(88, 255); },
     [](StorageObject* item)
     {
         // The value 255 in both durability bytes is a marker and not an amount, so the flag
         // replaces the numbers and no maximum of 255 may appear.
         EXPECT_TRUE(item->GetOwnBoolean("Indestructible"));
         EXPECT_FALSE(item->HasOwnFloat("Max Durability"));
     }},
    {"durability", [] { return Item(5).U8(87, 50).U8(88, 100); },
     [](StorageObject* item)
     {
         // Byte 87 is the current value and byte 88 the maximum. The two differ here so that a
         // swap would be noticed.
         EXPECT_EQ(item->GetFloat("Current Durability"), 50.0f);
         EXPECT_EQ(item->GetFloat("Max Durability"), 100.0f);
         EXPECT_FALSE(item->HasOwnBoolean("Indestructible"));
     }},
    {"no durability off equipment", [] { return Item(9).U8(87, 50).U8(88, 100); },
     [](StorageObject* item) { EXPECT_FALSE(item->HasOwnFloat("Max Durability")); }},
    {"sword", [] { return Item(1).U8(71, 1).U8(75, 12).U8(76, 5).U8(73, 1).U8(136, 1).U8(72, 1); },
     [](StorageObject* item)
     {
         EXPECT_EQ(ParentOf(item), "Data/Objects/Templates/Weapons/Sword.xml");
         // Byte 75 is the upper end of the damage and byte 76 the lower one, so 12 and 5 read "5
         // to 12".
         EXPECT_EQ(item->GetString("Damage[Physical]"), "5 to 12");
         // The speed word at 69 is zero in this record, and 14 takes its place: 14 * 60 / 22.222
         // is about 37.8. The cast makes the expected value a float, which the exact comparison
         // needs.
         EXPECT_EQ(item->GetFloat("Attack Rate"), static_cast<float>(14 * 60 / 22.222));
         EXPECT_TRUE(item->GetOwnBoolean("Silver"));
         EXPECT_TRUE(item->GetOwnBoolean("Two Handed"));
         EXPECT_TRUE(item->GetOwnBoolean("Fires Projectiles"));
         // The flat and percentage words at 106 and 102 are both zero, so no physical bonus is
         // written.
         EXPECT_FALSE(item->HasOwnString("Bonus[Damage[Physical]]"));
     }},
    {"weapon attack speed and bonuses",
     [] { return Item(1).U16(69, 30).U8(75, 4).U8(76, 4).U16(106, 3).U16(120, 50).U16(122, 25).U16(118, 2); },
     [](StorageObject* item)
     {
         // A speed other than zero is used as it stands: 30 * 60 / 22.222 is about 81.
         EXPECT_EQ(item->GetFloat("Attack Rate"), static_cast<float>(30 * 60 / 22.222));
         // With both ends at 4 the range shrinks to a single number instead of "4 to 4".
         EXPECT_EQ(item->GetString("Damage[Physical]"), "4");
         EXPECT_EQ(item->GetString("Bonus[Damage[Physical]]"), "+3");
         // Fire and lightning, from words 120 and 122, are percentages, while poison from word 118
         // is a flat amount without the percent sign.
         EXPECT_EQ(item->GetString("Bonus[Damage[Fire]]"), "+50%");
         EXPECT_EQ(item->GetString("Bonus[Damage[Lightning]]"), "+25%");
         EXPECT_EQ(item->GetString("Bonus[Damage[Poison]]"), "+2");
         // What the template inherits is not written again.
         EXPECT_FALSE(item->HasOwnBoolean("Fires Projectiles"));
     }},
    {"bow", [] { return Item(1).U8(71, 5).U8(75, 2).U8(76, 6).U16(106, 1).U16(102, 0); },
     [](StorageObject* item)
     {
         // Bytes 75 and 76 are set, yet a bow gets no damage range of its own. Byte 75 with its 2
         // has no part in the bonus below, which is 6 from byte 76 plus 1 from word 106.
         EXPECT_FALSE(item->HasOwnString("Damage[Physical]"));
         // Byte 76 of a bow adds to its flat bonus; the bow template shoots, this bow does not.
         EXPECT_EQ(item->GetString("Bonus[Damage[Physical]]"), "+7");
         // The key must be the item's own and false. Leaving it out would let the true value of
         // the bow template show through.
         EXPECT_TRUE(item->HasOwnBoolean("Fires Projectiles"));
         EXPECT_FALSE(item->GetBoolean("Fires Projectiles"));
     }},
    {"percentage replaces flat", [] { return Item(1).U8(75, 1).U8(76, 2).U16(106, 3).U16(102, 20); },
     [](StorageObject* item) { EXPECT_EQ(item->GetString("Bonus[Damage[Physical]]"), "+20%"); }},
    {"potion", [] { return Item(8).U16(67, 1).U16(69, 25); },
     [](StorageObject* item) { EXPECT_EQ(item->GetText("Potion Effect String"), u"Restores 25 Health"); }},
    {"potion of no effect", [] { return Item(8); },
     [](StorageObject* item) { EXPECT_EQ(item->GetText("Potion Effect String"), u"Unknown Effect"); }},
    {"food", [] { return Item(8).U16(67, 6).U16(69, 40); },
     [](StorageObject* item)
     {
         // Effect number 6 in word 67 picks the parent as well as the wording, while word 69
         // supplies the amount of 40.
         EXPECT_EQ(ParentOf(item), "Data/Objects/Templates/Potions/Food.xml");
         EXPECT_EQ(item->GetText("Potion Effect String"), u"Relieves 40 Hunger");
     }},
    {"armor", [] { return Item(5).U16(67, 30).U16(108, 5).U16(104, 10).U8(77, 3).U32(157, 250); },
     [](StorageObject* item)
     {
         // Word 67 is the armor value for this type, though the potion cases use the same word as
         // the effect number. What a field means depends on the type byte.
         EXPECT_EQ(item->GetFloat("Armor"), 30.0f);
         // The flat 5 at word 108 gives way to the 10 percent at word 104, just as a weapon's
         // percentage replaces its flat damage bonus.
         EXPECT_EQ(item->GetString("Bonus[Armor]"), "+10%");
         // Each kind has its own base for art numbers. Type 5 counts from 102000, so byte 77 with
         // 3 gives 102003.
         EXPECT_EQ(item->GetInteger("Art"), 102003);
         EXPECT_EQ(item->GetInteger("Recommended Price"), 250);
         // Byte 76 is zero, so there is no second art number and a single "Art" key serves both
         // sexes.
         EXPECT_FALSE(item->HasOwnBoolean("Differentiate Art by Sex"));
         // The portrait exists only where the art database has it (not here).
         EXPECT_FALSE(item->HasOwnInteger("Picture (portrait)"));
     }},
    {"art by sex", [] { return Item(4).U8(77, 3).U8(76, 4); },
     [](StorageObject* item)
     {
         // A female art number in byte 76 splits the art by sex. For this type byte 76 is not
         // damage, as it is for weapons.
         EXPECT_TRUE(item->GetOwnBoolean("Differentiate Art by Sex"));
         // Type 4 counts from 105000, with byte 77 for the male art and byte 76 for the female
         // one.
         EXPECT_EQ(item->GetInteger("Art[Male]"), 105003);
         EXPECT_EQ(item->GetInteger("Art[Female]"), 105004);
         // Portraits lie 10000 above the art. The fixture has a row for 105003 + 10000 = 115003
         // but none for 115004, so the female portrait key stays away.
         EXPECT_EQ(item->GetInteger("Picture (portrait)"), 115003);
         EXPECT_FALSE(item->HasOwnInteger("Picture (portrait) (sex: Female)"));
         // The plain key must not stand beside the two keys by sex.
         EXPECT_FALSE(item->HasOwnInteger("Art"));
     }},
    {"robe", [] { return Item(5).U8(99, 1).U16(196, 4).U8(194, 1); },
     [](StorageObject* item)
     {
         EXPECT_TRUE(item->GetOwnBoolean("Treat Art as Robe"));
         EXPECT_TRUE(item->GetOwnBoolean("Hooded"));
         // Word 196 carries the cape art and uses the same base as the armor art here: 102000 + 4.
         // Its portrait would be 112004, which the art database of the fixture does not hold.
         EXPECT_EQ(item->GetInteger("Cape Art"), 102004);
         EXPECT_FALSE(item->HasOwnInteger("Cape Portrait"));
     }},
    {"robe by sex", [] { return Item(5).U8(99, 1).U8(116, 1); },
     [](StorageObject* item)
     {
         // Bytes 76 and 77 are both zero, so the split by sex comes from the robe bytes alone. The
         // flag then goes to the female key, and neither the male nor the plain key is written.
         EXPECT_TRUE(item->GetOwnBoolean("Differentiate Art by Sex"));
         EXPECT_TRUE(item->GetOwnBoolean("Treat Art as Robe[Female]"));
         EXPECT_FALSE(item->HasOwnBoolean("Treat Art as Robe[Male]"));
         EXPECT_FALSE(item->HasOwnBoolean("Treat Art as Robe"));
     }},
    {"gloves", [] { return Item(14).U16(192, 4).U8(77, 2); },
     [](StorageObject* item)
     {
         // Word 192 is a bonus for bare fists, kept under its own damage key and apart from the
         // physical bonus of weapons.
         EXPECT_EQ(item->GetString("Bonus[Damage[Physical (Fists)]]"), "+4");
         // Type 14 counts its art from 101000.
         EXPECT_EQ(item->GetInteger("Art"), 101002);
     }},
    {"ring has no art", [] { return Item(2).U8(77, 2); },
     [](StorageObject* item) { EXPECT_FALSE(item->HasOwnInteger("Art")); }},
    {"spell and resistance bonuses", [] { return Item(42).U16(198, 3).I16(200, 2).I16(163, -20); },
     [](StorageObject* item)
     {
         // The record counts spells from 0 and the spell files from 1, so 3 names
         // Data/Spells/4.xml.
         EXPECT_EQ(item->GetString("Bonus[Spell[Data/Spells/4.xml]]"), "+2");
         // The resistance word is signed. Read as unsigned, -20 would turn into 65516.
         EXPECT_EQ(item->GetString("Bonus[Resistance[Fire]]"), "-20%");
     }},
    {"light", [] { return Item(42).U8(175, 1).U16(176, 250).U16(178, 255).U16(180, 51).U16(182, 0); },
     [](StorageObject* item)
     {
         EXPECT_TRUE(item->GetOwnBoolean("Light Source"));
         // The radius is stored in hundredths: 250 becomes 2.5.
         EXPECT_EQ(item->GetFloat("Light Radius"), 2.5f);
         EXPECT_FALSE(item->GetString("Light Color").empty());
     }},
    {"flags", [] { return Item(42).U16(100, 1).U8(173, 1).U8(191, 1).U8(188, 1); },
     [](StorageObject* item)
     {
         // Word 100 is 1 here as in the case "unique", where it stands alone and does set the key.
         // Together with the other flags of this record it must not.
         EXPECT_FALSE(item->HasOwnBoolean("Unique Item"));
         EXPECT_TRUE(item->GetOwnBoolean("Lost Artifact"));
         EXPECT_TRUE(item->GetOwnBoolean("Quest Item"));
         EXPECT_TRUE(item->GetOwnBoolean("Plantable"));
     }},
    {"unique", [] { return Item(42).U16(100, 1); },
     [](StorageObject* item) { EXPECT_TRUE(item->GetOwnBoolean("Unique Item")); }},
    {"tint and glow", [] { return Item(42).U8(78, 116).U8(79, 108).U8(80, 100).U8(117, 1); },
     [](StorageObject* item)
     {
         // The text is copied into a string of its own so that it can be searched and also printed
         // on failure.
         const std::string colorization(item->GetString("Colorization"));
         // The glow is the last part of the text, after the tint. The size check below proves that
         // something stands before it, since a glow alone would also end this way.
         EXPECT_TRUE(colorization.ends_with("$Glow: Black")) << colorization;
         EXPECT_GT(colorization.size(), std::string("$Glow: Black").size());
     }},
    {"transparency", [] { return Item(42).U8(187, 31); },
     [](StorageObject* item) { EXPECT_FALSE(item->GetString("Colorization").empty()); }},
    {"colour tables", [] { return Item(42).U8(227, 1).U8(228, 200).U8(232, 200).U8(236, 200); },
     [](StorageObject* item) { EXPECT_FALSE(item->GetString("Colorization").empty()); }},
    {"no colouring removes an older one", [] { return Item(42); },
     [](StorageObject* item) { EXPECT_FALSE(item->HasOwnString("Colorization")); }},
    {"requirements", [] { return Item(42).U16(55, 10).U16(57, 11).U16(59, 12).U16(137, 13).U16(139, 14).U16(141, 15).U16(151, 5); },
     [](StorageObject* item)
     {
         // The seven words lie in separate groups (55 to 59, 137 to 141 and 151) and each holds a
         // different number, so two swapped offsets cannot go unnoticed.
         EXPECT_EQ(item->GetInteger("Requires[Stat[Strength]]"), 10);
         EXPECT_EQ(item->GetInteger("Requires[Stat[Intelligence]]"), 11);
         EXPECT_EQ(item->GetInteger("Requires[Stat[Stamina]]"), 12);
         EXPECT_EQ(item->GetInteger("Requires[Stat[Agility]]"), 13);
         EXPECT_EQ(item->GetInteger("Requires[Stat[Defense]]"), 14);
         EXPECT_EQ(item->GetInteger("Requires[Stat[Magic]]"), 15);
         EXPECT_EQ(item->GetInteger("Requires[Level]"), 5);
     }},
};

// Runs each test inside the data folder with a small art database loaded. Both the working
// directory and the database are shared by the whole process, so the destructor has to undo them
// for the tests that follow.
class ObjectsImporterTest : public ::testing::Test
{
protected:
    // The old directory is read in the initialiser list, before the body changes it.
    ObjectsImporterTest() : m_previous(std::filesystem::current_path())
    {
        // The art database (read from the working directory) has one female map picture and one
        // portrait.
        std::filesystem::current_path(data.Folder().Path());
        std::string rows;
        // 15003 is the female variant of map picture 5003, and 115003 the portrait of art 105003.
        // The cases that expect a missing picture rely on there being no other rows, so adding one
        // here can break them.
        for (int id : {15003, 115003})
            rows += "INSERT INTO entries VALUES (" + std::to_string(id) + ", " + std::to_string(id) +
                    ", NULL); INSERT INTO entry_files VALUES (" + std::to_string(id) + ", 'art.png', 1, 1);";
        // The file has to be written before Load, which reads it relative to the directory set
        // above.
        Testing::WriteArtDatabase(data.Folder() / "Data/Art.frc", rows);
        ArtDatabase::Load();
        data.WriteTemplate("Data/Objects/X.xml", "");
    }
    ~ObjectsImporterTest() override
    {
        // The body of a destructor runs before the members are destroyed, so the process has left
        // the folder by the time data goes away.
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
    }

    LegacyDataFolder data;

private:
    std::filesystem::path m_previous;
};

TEST_F(ObjectsImporterTest, ConvertsEachRecordIntoItsTemplate)
{
    // All cases go into one table and one import, in the order of kItemCases, so that index and
    // record number agree.
    std::vector<LegacyRecord> records;
    for (const ItemCase& test : kItemCases)
        records.push_back(test.record());
    data.WriteTable("objects.dat", records);
    // An older run's colouring goes when the record has none.
    const std::size_t plain = std::size(kItemCases) - 2;
    // This document has to exist before the import. Without it the check for a missing
    // "Colorization" would pass even if the importer never removed the key.
    data.WriteFile("Data/Objects/" + std::to_string(plain) + ".xml",
                   Testing::StorageDocument("", "<Strings><String Key=\"Colorization\" Value=\"Sepia\" /></Strings>"));
    ImportObjectsDat(data.storage, data.FileSystem());

    for (std::size_t index = 0; index < std::size(kItemCases); ++index)
    {
        // Names the case in the message of a failure, which would otherwise show only the checks
        // inside the lambda.
        SCOPED_TRACE(kItemCases[index].name);
        kItemCases[index].check(data.storage->Get("Data/Objects/" + std::to_string(index) + ".xml"));
    }
}

TEST_F(ObjectsImporterTest, RefusesParentNamesThatLeaveTheObjectsFolder)
{
    // Covers a step upwards at the start and in the middle of a name, both kinds of leading slash,
    // a drive prefix and a control character.
    for (const char* name : {"../Secret.xml", "/etc/x.xml", "\\x.xml", "C:x.xml", "a\x01.xml", "Templates/../../x.xml"})
    {
        // The first record is a good one, so the message must name record 1. This shows that
        // records are counted from 0.
        data.WriteTable("objects.dat", {Item(1), Item(1).Text(254, 30, name)});
        // A new storage for each name keeps objects from an earlier round out of the check below.
        ObjectStorage* storage = data.NewStorage();
        Testing::ExpectThrowText<BadImageFormatException>([&] { ImportObjectsDat(storage, data.FileSystem()); },
                                                          "objects.dat record 1: bad template name.");
        // The refusal comes before the object is made, so no half-finished template is left in
        // storage.
        EXPECT_FALSE(storage->Exists("Data/Objects/1.xml")) << name;
    }
}

TEST_F(ObjectsImporterTest, MissingKindTemplateOrFileEndsTheRun)
{
    // Nothing has written objects.dat yet in this test, so the first call fails on the table
    // itself.
    EXPECT_THROW(ImportObjectsDat(data.storage, data.FileSystem()), FileNotFoundException);
    std::filesystem::remove(data.Folder() / "Data/Objects/Templates/Cape.xml");
    // Type 22 needs the cape template that was just removed.
    data.WriteTable("objects.dat", {Item(22)});
    // A plain try block is used because the text matters too: it must name the template and not
    // objects.dat.
    try
    {
        ImportObjectsDat(data.NewStorage(), data.FileSystem());
        ADD_FAILURE() << "no error";
    }
    catch (const FileNotFoundException& error)
    {
        EXPECT_EQ(std::string(error.what()), "File 'Data/Objects/Templates/Cape.xml' was not found.");
    }
}

} // namespace
} // namespace Corvanth::Tools
