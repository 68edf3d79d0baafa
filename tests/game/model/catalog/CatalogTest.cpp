/*
 * Checks how catalog numbers become file paths, art numbers and name suffixes. The path functions
 * and the part, body and suffix functions are pure and are tested with tables of numbers. The last
 * fixture covers lookups that depend on data: it writes a small art database into a temporary
 * folder, makes that the working directory and loads it. A number the database knows gives the
 * stored answer, and an unknown one gives 0 or a path built from the number. The working directory
 * and the loaded database are shared by the whole process, so the fixture puts both back.
 */
#include "core/Exceptions.h"
#include "game/model/catalog/CatalogPaths.h"
#include "game/model/catalog/LegacyArt.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

using namespace Model;

TEST(CatalogPathsTest, NumbersFillThePatterns)
{
    // Skill and spell numbers count from 0 while their files count from 1, so spell 11 is 12.xml.
    // Objects, modifiers and creatures keep their number, even a negative one. For walls and
    // ground the first number moves up by one and the second follows the # unchanged: (2, 5) gives
    // 3.xml#5. The largest 32-bit skill number must give 2147483648, so the addition needs a wider
    // type.
    struct Case
    {
        std::string path;
        const char* expected;
    } cases[] = {
        {SkillDataPath(0), "Data/Skills/1.xml"},
        {SpellDataPath(11), "Data/Spells/12.xml"},
        {ObjectDataPath(0), "Data/Objects/0.xml"},
        {ObjectDataPath(-3), "Data/Objects/-3.xml"},
        {ModifierDataPath(127), "Data/Objects/Modifiers/127.xml"},
        {SoundEffectPath(40), "SfxDir/snd40.wav"},
        {MusicPath(23), "MusDir/m23.mid"},
        {CreatureArtPath(301), "Art/Isometric 2D/Creatures/Legacy/301.xml"},
        {CreatureDataPath(301), "Data/Creatures/301.xml"},
        {WallArtPath(2, 5), "Art/Isometric 2D/Tiles/Legacy/Walls/3.xml#5"},
        {WallDataPath(2, 5), "Data/Tiles/Legacy/Walls/3.xml#5"},
        {GroundArtPath(0, 7), "Art/Isometric 2D/Tiles/Legacy/Ground/1.xml#7"},
        {GroundDataPath(0, 7), "Data/Tiles/Legacy/Ground/1.xml#7"},
        {SkillDataPath(2147483647), "Data/Skills/2147483648.xml"},
        {CreatureTemplatePath(), "Data/Creatures/Templates/Creature.xml"},
        {SexName(true), "Female"},
        {SexName(false), "Male"},
        {SpellIconPath("Heal", false), "Art/Spells/Heal (icon).png"},
        {SpellIconPath("Heal", true), "Art/Spells/Heal.png"},
        {SkillIconPath("Mining", false), "Art/Skills/Mining (icon).png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path, c.expected);
}

TEST(LegacyArtTest, PartAndBodyNumbers)
{
    // The part code picks a base that is added to the number: part 0 gives 103000 + 7 = 103007.
    // Some codes share a base, such as 2 and 4, 3 and 9, or 6 and 12. Number 0 means no art and
    // gives 0 before the part code is judged, so (0, 13) passes while (7, 13) throws.
    struct Case
    {
        std::int32_t number;
        std::int32_t part;
        std::int32_t art;
    } cases[] = {{7, 0, 103007},  {7, 1, 100007}, {7, 2, 101007}, {7, 4, 101007},
                 {7, 3, 102007},  {7, 9, 102007}, {7, 8, 106007}, {7, 6, 105007},
                 {7, 12, 105007}, {0, 13, 0},     {0, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LegacyPartArt(c.number, c.part), c.art) << c.number << "/" << c.part;
    ExpectThrowText<RuntimeException>([] { LegacyPartArt(7, 13); }, "Bad part code!");
    // The text of the exception also stays readable as the last error message after the exception
    // was caught.
    EXPECT_EQ(GetLastErrorMessage(), "Bad part code!");
    // Body numbers count from 0 and their art from 100001, so 5 gives 100006. Here -1 stands for
    // no body and gives 0.
    EXPECT_EQ(LegacyBodyArt(-1), 0);
    EXPECT_EQ(LegacyBodyArt(5), 100006);
    EXPECT_EQ(LegacyBodyArt(0), 100001);
}

TEST(LegacyArtTest, MagicSuffixes)
{
    // Suffixes exist from 128 to 139, and the numbers just outside give an empty text.
    EXPECT_EQ(LegacyMagicSuffix(127), u"");
    EXPECT_EQ(LegacyMagicSuffix(128), u" of grass blades (magic)");
    EXPECT_EQ(LegacyMagicSuffix(129), u" of darkness blast (magic)");
    EXPECT_EQ(LegacyMagicSuffix(139), u" of ricocheting (magic)");
    EXPECT_EQ(LegacyMagicSuffix(140), u"");
    // This is the smallest 32-bit number. Subtracting 128 from it would overflow, so the range has
    // to be checked before an index is computed.
    EXPECT_EQ(LegacyMagicSuffix(-2147483647 - 1), u"");
}

// Runs inside a folder with an art database that knows the files of a few old numbers.
class LegacyArtFilesTest : public ::testing::Test
{
protected:
    // The old working directory is recorded in the initializer list, before the body changes it.
    LegacyArtFilesTest() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(m_folder.Path());
        // The second column of an entry is the number looked up. A pc1 file has group * 1000 + id,
        // so group 2, id 9 is 2009. The pc2 file of group 3, id 5 is stored as 103005, and
        // creature part 42 as 10042.
        WriteArtDatabase(m_folder / "Data/Art.frc",
                         "INSERT INTO entries VALUES (1, 10042, 'part');"
                         "INSERT INTO entry_files VALUES (1, 'parts/42.pc3', 1, 1);"
                         "INSERT INTO entries VALUES (2, 103005, 'pc2');"
                         "INSERT INTO entry_files VALUES (2, 'art/3-5.png', 1, 1);"
                         "INSERT INTO entries VALUES (3, 2009, 'pc1');"
                         "INSERT INTO entry_files VALUES (3, 'art/2-9.png', 1, 1);"
                         "INSERT INTO entries VALUES (4, 3012, 'pc1');"
                         "INSERT INTO entry_files VALUES (4, 'art/3-12.png', 1, 1);"
                         "INSERT INTO entries VALUES (5, 1007, 'pc1');"
                         "INSERT INTO entry_files VALUES (5, 'art/1-7.png', 1, 1);");
        // Load takes no path, so the file must be written and the working directory changed before
        // it runs.
        ArtDatabase::Load();
    }
    ~LegacyArtFilesTest() override
    {
        ArtDatabase::Clear();
        // Leaving the folder here, before the members are destroyed, means the temporary folder is
        // no longer the working directory when it goes away.
        std::filesystem::current_path(m_previous);
    }

    TempDir m_folder;
    std::filesystem::path m_previous;
};

TEST_F(LegacyArtFilesTest, KnownNumbersUseTheDatabaseFiles)
{
    // Both entry points give the same answers.
    for (const std::int32_t number : {42, 43, 0, -10042, 2147483647})
        EXPECT_EQ(LegacyCreaturePartArt(static_cast<std::int64_t>(number)), LegacyCreaturePartArt(number)) << number;
    // Part 42 becomes 10000 + 42 because the database has that entry. Part 43 has none and gives
    // 0, not 10043.
    EXPECT_EQ(LegacyCreaturePartArt(42), 10042);
    EXPECT_EQ(LegacyCreaturePartArt(std::int64_t{42}), 10042);
    EXPECT_EQ(LegacyCreaturePartArt(43), 0);
    EXPECT_EQ(LegacyCreaturePartArt(0), 0);
    // The low 32 bits of this number are 42. A lookup that cut it to 32 bits would wrongly find
    // part 42.
    EXPECT_EQ(LegacyCreaturePartArt(std::int64_t{0x100000000LL + 42}), 0);
    EXPECT_EQ(LegacyPc2ArtPath(3, 5), "art/3-5.png");
    EXPECT_EQ(LegacyPc2ArtPath(3, 6), "ArtDir/3.pc2/6.pc2");
    EXPECT_EQ(LegacyPc1ArtPath(2, 9), "art/2-9.png");
    EXPECT_EQ(LegacyPc1ArtPath(2, 10), "ArtDir/2/10.pc1");
    // The fixed forms: group 3 and group 1, the id counted from 0.
    EXPECT_EQ(LegacyPc1ArtPathGroup3(11), "art/3-12.png");
    EXPECT_EQ(LegacyPc1ArtPathGroup3(12), "ArtDir/3/13.pc1");
    EXPECT_EQ(LegacyPc1ArtPathGroup1(6), "art/1-7.png");
    EXPECT_EQ(LegacyPc1ArtPathGroup1(0), "ArtDir/1/1.pc1");
    // Adding one to the largest 32-bit id must not wrap to a negative file name.
    EXPECT_EQ(LegacyPc1ArtPathGroup1(2147483647), "ArtDir/1/2147483648.pc1");
}

} // namespace
} // namespace Corvanth::Testing
