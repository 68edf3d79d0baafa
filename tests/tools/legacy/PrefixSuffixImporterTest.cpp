// prefsuff.dat: name formats and bonuses of the item modifiers.

#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "tools/legacy/PrefixSuffixImporter.h"
#include "tools/support/LegacyRecord.h"

#include <gtest/gtest.h>

namespace Corvanth::Tools
{
namespace
{

using Testing::LegacyDataFolder;
using Testing::LegacyRecord;

// Builds a record whose name field of 32 bytes is padded with spaces. The bonus words after it
// stay zero, which means that the modifier has no bonuses.
LegacyRecord Modifier(const std::string& name)
{
    return LegacyRecord(Testing::kPrefixSuffixRecord).Fill(0, 32, ' ').Text(0, 32, name);
}

TEST(PrefixSuffixImporterTest, EvenRecordsArePrefixesOddOnesSuffixes)
{
    LegacyDataFolder data;
    // The record number is the file number and also decides the format: 0, 2 and 4 put the name
    // before the object and 1 and 3 after it. Record 2 has nothing but zero bytes, record 3 a name
    // padded with zeros instead of spaces, and the last one a byte above 127.
    data.WriteTable("prefsuff.dat", {Modifier("Sharp"), Modifier("of Doom"), LegacyRecord(Testing::kPrefixSuffixRecord),
                                     LegacyRecord(Testing::kPrefixSuffixRecord).Text(0, 32, "of Ice"),
                                     Modifier("Bl\xE9ssed")});
    ImportPrefixSuffixDat(data.storage, data.FileSystem());

    const struct
    {
        const char* path;
        // The format is compared as UTF-16 so that the byte E9 can be checked as the single
        // character U+00E9.
        std::u16string format;
    } cases[] = {
        {"Data/Objects/Modifiers/0.xml", u"Sharp {Object Name}"},
        {"Data/Objects/Modifiers/1.xml", u"{Object Name} of Doom"},
        // Zero bytes never reach a document.
        {"Data/Objects/Modifiers/2.xml", u" {Object Name}"},
        {"Data/Objects/Modifiers/3.xml", u"{Object Name} of Ice"},
        {"Data/Objects/Modifiers/4.xml", u"Bl\u00E9ssed {Object Name}"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(data.storage->Get(test.path)->GetText("Format"), test.format) << test.path;
    // Only "Format" is there: a record full of zeros adds no bonus key.
    EXPECT_EQ(data.storage->Get("Data/Objects/Modifiers/2.xml")->GetStringCount(), 1u);
}

TEST(PrefixSuffixImporterTest, WritesEachBonusThatIsNotZero)
{
    LegacyDataFolder data;
    // An older run's value survives a record that has 0 there.
    data.WriteFile("Data/Objects/Modifiers/0.xml",
                   Testing::StorageDocument("", "<Strings><String Key=\"Bonus[Stat[Magic]]\" Value=\"+9\" /></Strings>"));
    // Every value is a signed 16-bit word and is written with its sign. The stat bonuses are plain
    // numbers and all others percentages. The values mix both signs, and 150 shows that a
    // percentage may pass 100.
    const struct
    {
        std::size_t offset;
        std::int16_t value;
        const char* key;
        const char* text;
    } cases[] = {
        {34, 5, "Bonus[Stat[Stamina]]", "+5"},
        {36, -3, "Bonus[Stat[Intelligence]]", "-3"},
        {40, 2, "Bonus[Stat[Agility]]", "+2"},
        {42, 4, "Bonus[Stat[Defense]]", "+4"},
        {44, 1, "Bonus[Stat[Strength]]", "+1"},
        {46, 7, "Bonus[Resistance[Lightning]]", "+7%"},
        {48, -20, "Bonus[Resistance[Fire]]", "-20%"},
        {56, 30, "Bonus[Resistance[Paralysis]]", "+30%"},
        {58, 25, "Bonus[Damage[Holy]]", "+25%"},
        {62, 15, "Bonus[Damage[Fire]]", "+15%"},
        {66, 5, "Bonus[Probability[Paralysis]]", "+5%"},
        {68, 12, "Bonus[Probability[Knockback]]", "+12%"},
        {70, 150, "Bonus[Durability]", "+150%"},
        {72, -10, "Recommended Price Change", "-10%"},
    };
    // All cases share one record, so a word read from the wrong offset shows up as a neighbour's
    // value or as a missing key.
    LegacyRecord record = Modifier("Sharp");
    for (const auto& test : cases)
        record.I16(test.offset, test.value);
    data.WriteTable("prefsuff.dat", {record});
    ImportPrefixSuffixDat(data.storage, data.FileSystem());

    StorageObject* modifier = data.storage->Get("Data/Objects/Modifiers/0.xml");
    for (const auto& test : cases)
        EXPECT_EQ(modifier->GetString(test.key), test.text) << test.key;
    // Zero means "leave alone" and not "remove", so the planted +9 stays. A second import over old
    // output therefore does not clear bonuses that have since become zero.
    EXPECT_EQ(modifier->GetString("Bonus[Stat[Magic]]"), "+9");
    // The format and the cases above, nothing else.
    EXPECT_EQ(modifier->GetStringCount(), std::size(cases) + 2);
}

TEST(PrefixSuffixImporterTest, MissingFileEndsTheRun)
{
    // The folder has no prefsuff.dat until a test writes one, so the import has no table to open.
    LegacyDataFolder data;
    EXPECT_THROW(ImportPrefixSuffixDat(data.storage, data.FileSystem()), FileNotFoundException);
}

} // namespace
} // namespace Corvanth::Tools
