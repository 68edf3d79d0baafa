/*
 * Feeds SQL rows through ArtDatabase::Load and checks the entries and tags that come out. The
 * loaded data is a store shared by the whole process, read through static functions, so each
 * fixture clears it when it ends. Rows that lack a usable id or name are skipped, unknown
 * behaviours and unusable properties are tolerated, and a few faults make the whole load throw.
 * Lookups that find nothing return one shared empty object instead of failing. The direction codes
 * of ArtLight are tested on their own, without a database.
 */
#include "media/art/ArtDatabase.h"

#include "core/Exceptions.h"
#include "support/ArtDatabaseFile.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Testing::TempDir;
using Testing::WriteArtDatabase;

// Runs the test inside a fresh folder that holds "Data/Art.frc", since the database is opened
// relative to the working directory; the store is cleared afterwards.
class ArtDatabaseTest : public testing::Test
{
protected:
    // The former directory has to be read before the body switches to the new folder; the
    // destructor goes back to it.
    ArtDatabaseTest() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(m_dir.Path());
    }
    ~ArtDatabaseTest() override
    {
        ArtDatabase::Clear();
        // Members are destroyed after this body, so the process has already left the folder when
        // m_dir goes away.
        std::filesystem::current_path(m_previous);
    }

    // Kept apart from Load so that a test can write a faulty database and then expect the throw
    // from the load alone. Tests call it repeatedly with the same row keys and rely on a fresh
    // database each time.
    void Write(const std::string& rows) { WriteArtDatabase(m_dir / "Data/Art.frc", rows); }
    void Load(const std::string& rows)
    {
        Write(rows);
        ArtDatabase::Load();
    }

private:
    TempDir m_dir;
    std::filesystem::path m_previous;
};

TEST_F(ArtDatabaseTest, EntriesKeepTrimmedNamesSizesAndDescriptions)
{
    // The first column of entries is a row key that the other tables refer to, and the second is
    // the art id that GetEntry takes: row 1 is entry 10. The entry_files columns are row key, file
    // name, width and height.
    Load("INSERT INTO entries VALUES (1, 10, 'Stone wall \xC2\xBB grey');"
         "INSERT INTO entry_files VALUES (1, '  Walls/stone.pc1 \t', 32, 48);"
         "INSERT INTO entries VALUES (2, 11, 'blank name');"
         "INSERT INTO entry_files VALUES (2, ' \t\n ', 32, 32);"
         "INSERT INTO entry_special_behaviors VALUES (2, 'ground-water', NULL, NULL);"
         "INSERT INTO entry_tags VALUES (2, 7);"
         "INSERT INTO entries VALUES (3, 12, NULL);"
         "INSERT INTO entry_files VALUES (3, 'a.pc1', NULL, 5);"
         "INSERT INTO entries VALUES (4, NULL, 'no id');"
         "INSERT INTO entry_files VALUES (4, 'b.pc1', 1, 1);"
         "INSERT INTO entries VALUES (5, 14, 'no file');"
         "INSERT INTO entry_files VALUES (5, NULL, 1, 1);"
         "INSERT INTO entries VALUES (6, 0, 'id zero');"
         "INSERT INTO entry_files VALUES (6, 'zero.pc1', 1, 1);"
         "INSERT INTO entries VALUES (7, 15, 'no file row');");

    const ArtEntry& stone = ArtDatabase::GetEntry(10);
    EXPECT_EQ(stone.filename, "Walls/stone.pc1");
    // The two bytes C2 BB in the database are UTF-8 for one character, which has to arrive as the
    // single UTF-16 unit 00BB.
    EXPECT_EQ(stone.description, u"Stone wall \u00BB grey");
    EXPECT_EQ(stone.width, 32);
    EXPECT_EQ(stone.height, 48);
    EXPECT_TRUE(stone.HasSize());
    EXPECT_EQ(stone.speed, 1.0f);
    EXPECT_EQ(stone.tagCount, 0);
    // Without tags the pointer is null, so code that reads the raw pointer has to look at tagCount
    // first.
    EXPECT_EQ(stone.tags, nullptr);
    EXPECT_EQ(ArtDatabase::GetFilename(10), "Walls/stone.pc1");

    const ArtEntry& unsized = ArtDatabase::GetEntry(12);
    // A NULL size becomes -1, apart from any real width. One missing side is enough to make
    // HasSize false, even though the height of 5 was read.
    EXPECT_EQ(unsized.width, -1);
    EXPECT_EQ(unsized.height, 5);
    EXPECT_EQ(unsized.description, u"");
    EXPECT_FALSE(unsized.HasSize());

    // A name of white space only, no id, no file name, no file row, id 0 and unknown ids all give
    // the shared empty entry; the blank entry's behaviour and tag rows are ignored.
    const ArtEntry& empty = ArtDatabase::GetEntry(0);
    for (const std::int32_t id : {11, 13, 14, 15, 99, -1})
    {
        SCOPED_TRACE(id);
        // Addresses are compared, not contents: every failed lookup returns the same object.
        EXPECT_EQ(&ArtDatabase::GetEntry(id), &empty);
        EXPECT_EQ(ArtDatabase::GetFilename(id), "");
    }
    EXPECT_EQ(empty.filename, "");
    EXPECT_EQ(empty.width, -1);
    // Had the behaviour row of the blank entry been applied to the shared object, ground-water
    // would show here as 0x01 and leak into every failed lookup.
    EXPECT_EQ(empty.groundFlags, 0);
    EXPECT_EQ(empty.speed, 1.0f);
    EXPECT_EQ(ArtDatabase::GetFilename(0), "");

    const auto ids = ArtDatabase::GetFixedIds();
    // The ids keep the row order and are not sorted. Id 0 is listed because its row has an id and
    // a file name, yet looking it up gives the empty entry, so "zero.pc1" cannot be reached.
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.end()), (std::vector<std::int32_t>{10, 12, 0}));
}

TEST_F(ArtDatabaseTest, BehavioursSetTheirFlagsAndValues)
{
    // The first three fields go into the behaviour row and the rest are the values expected on the
    // entry. Types have to match exactly: a capital letter or a trailing space sets nothing and
    // raises no error.
    const struct
    {
        const char* type;
        const char* properties;
        const char* variants;
        std::uint8_t ground;
        // A door also carries the bit of the two-state visual: 0x10 | 0x08 = 0x18.
        std::uint8_t wall;
        // The depth is limited to -96 to 96 and loses its fraction towards zero: 200 becomes 96,
        // -300 becomes -96 and -3.7 becomes -3. Without a "depth" member, or with JSON that is not
        // an object, it stays 0.
        float sinkDepth;
        // The speed is limited to 0 to 4 but keeps its fraction: 10 becomes 4, -1 becomes 0 and
        // 2.5 stays. A missing member leaves the default of 1.
        float speed;
    } cases[] = {
        {"ground-water", nullptr, nullptr, 0x01, 0, 0, 1},
        {"ground-lava", nullptr, nullptr, 0x02, 0, 0, 1},
        {"ground-mining", "{}", "", 0x04, 0, 0, 1},
        {"ground-bridge", nullptr, nullptr, 0x08, 0, 0, 1},
        {"ground-decal", nullptr, nullptr, 0x10, 0, 0, 1},
        {"wall-choppable-tree", nullptr, nullptr, 0, 0x01, 0, 1},
        {"wall-walk-through", nullptr, nullptr, 0, 0x02, 0, 1},
        {"wall-see-through", nullptr, nullptr, 0, 0x04, 0, 1},
        {"wall-2state-visual", nullptr, nullptr, 0, 0x08, 0, 1},
        {"wall-2state-door", nullptr, nullptr, 0, 0x18, 0, 1},
        {"Wall-2state-door", nullptr, nullptr, 0, 0, 0, 1},
        {"wall-2state-door ", nullptr, nullptr, 0, 0, 0, 1},
        {"ground-sink-depth", R"({"depth": 200})", nullptr, 0, 0, 96, 1},
        {"ground-sink-depth", R"({"depth": -300})", nullptr, 0, 0, -96, 1},
        {"ground-sink-depth", R"({"depth": -3.7})", nullptr, 0, 0, -3, 1},
        {"ground-sink-depth", "{}", nullptr, 0, 0, 0, 1},
        {"ground-sink-depth", "[1, 2]", nullptr, 0, 0, 0, 1},
        {"ground-speed", R"({"speed": 10})", nullptr, 0, 0, 0, 4},
        {"ground-speed", R"({"speed": -1})", nullptr, 0, 0, 0, 0},
        {"ground-speed", R"({"speed": 2.5})", nullptr, 0, 0, 0, 2.5f},
        {"ground-speed", "{}", nullptr, 0, 0, 0, 1},
    };
    std::string rows;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        // All cases share one database, and case i becomes entry i + 1. Numbering from 0 would not
        // work, since id 0 gives the shared empty entry.
        const std::string id = std::to_string(i + 1);
        // A null pointer becomes SQL NULL and "" becomes an empty text, which lets a case choose
        // between the two. Nothing is escaped, so a case must not contain an apostrophe.
        auto quoted = [](const char* text)
        { return text ? "'" + std::string(text) + "'" : std::string("NULL"); };
        rows += "INSERT INTO entries VALUES (" + id + ", " + id + ", NULL);";
        rows += "INSERT INTO entry_files VALUES (" + id + ", 'f.pc1', 1, 1);";
        rows += "INSERT INTO entry_special_behaviors VALUES (" + id + ", '" + cases[i].type + "', " +
                quoted(cases[i].properties) + ", " + quoted(cases[i].variants) + ");";
    }
    Load(rows);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.type) + " " + (c.properties ? c.properties : "NULL"));
        const ArtEntry& entry = ArtDatabase::GetEntry(static_cast<std::int32_t>(i + 1));
        // Checked first because the shared empty entry has flags of 0 and a speed of 1 as well; an
        // entry that was dropped would otherwise pass many of the cases.
        ASSERT_EQ(entry.filename, "f.pc1");
        EXPECT_EQ(entry.groundFlags, c.ground);
        EXPECT_EQ(entry.wallFlags, c.wall);
        EXPECT_EQ(entry.sinkDepth, c.sinkDepth);
        EXPECT_EQ(entry.speed, c.speed);
    }
}

TEST_F(ArtDatabaseTest, ValuesThatAreNoNumbersLeaveThePreviousValue)
{
    // The rows are applied in order to the same entry. Depth 5 comes first, then a text, a boolean
    // and JSON that breaks off; speed 3 is followed by false and by plain words. If booleans
    // counted as numbers, the depth would end as 1 and the speed as 0.
    Load("INSERT INTO entries VALUES (1, 1, NULL); INSERT INTO entry_files VALUES (1, 'f.pc1', 1, 1);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-sink-depth', '{\"depth\": 5}', NULL);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-sink-depth', '{\"depth\": \"deep\"}', NULL);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-sink-depth', '{\"depth\": true}', NULL);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-sink-depth', '{\"depth\": ', NULL);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-speed', '{\"speed\": 3}', NULL);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-speed', '{\"speed\": false}', NULL);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-speed', 'not json', NULL);");
    EXPECT_EQ(ArtDatabase::GetEntry(1).sinkDepth, 5);
    EXPECT_EQ(ArtDatabase::GetEntry(1).speed, 3.0f);
}

// Found while writing the art database fuzzer: properties nested deeper than JsonCpp reads made
// Load throw Json::RuntimeError; they are malformed properties like any other.
TEST_F(ArtDatabaseTest, PropertiesNestedTooDeeplyAreMalformed)
{
    // 1500 open brackets go beyond JsonCpp's default nesting limit of 1000.
    const std::string deep(1500, '[');
    Load("INSERT INTO entries VALUES (1, 1, NULL); INSERT INTO entry_files VALUES (1, 'f.pc1', 1, 1);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-sink-depth', '{\"depth\": 5}', NULL);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'ground-sink-depth', '" +
         deep +
         "', NULL);"
         "INSERT INTO entry_special_behaviors VALUES (1, 'wall-stair', '{\"b\": " +
         deep + "', NULL);");
    const ArtEntry& entry = ArtDatabase::GetEntry(1);
    EXPECT_EQ(entry.sinkDepth, 5);
    // The stair flag follows from the type alone and is set although the properties cannot be
    // read; the values stay 0. The sink depth likewise keeps the 5 from the row before.
    EXPECT_EQ(entry.wallFlags, ArtEntry::kWallStair);
    EXPECT_EQ(entry.stairs[0].b, 0);
    EXPECT_EQ(entry.stairs[0].t, 0);
}

TEST_F(ArtDatabaseTest, LightsAndStairsGoToTheirVariants)
{
    // The radius is above the limit and is expected back as 250, while direction 17 passes through
    // unchanged.
    const char* fullLight = R"({"r":1,"g":0.5,"b":0,"radius":300,"dir":17})";
    const struct
    {
        const char* name;
        const char* type;
        const char* properties;
        const char* variants;
        // Bit v stands for variant v + 1, because the list in the database counts from 1. " 2 , 5"
        // sets bits 1 and 4, which is 0x12, and "8" gives 0x80. NULL and an empty text both mean
        // every variant, 0xFF. Numbers outside the range, as in "0,9", are passed over without an
        // error. Spaces and a plus sign are accepted.
        std::uint8_t variantMask;
        // In the order direction, radius, red, green, blue. A light needs all three colours as
        // numbers and a radius above 0, otherwise it stays at its defaults. The direction is less
        // strict: 1.5 is not a whole number, so it becomes 0 and the light is kept.
        ArtLight light;
        // Both values have to be present and whole, or neither is stored. The text 3.0 counts as
        // whole and 3.5 does not. Only the low byte is kept, so 258 = 256 + 2 is stored as 2.
        ArtStair stair;
    } cases[] = {
        {"light to every variant", "wall-light", fullLight, nullptr, 0xFF, {17, 250, 1, 0.5f, 0}, {}},
        {"light to variants 2 and 5", "wall-light", fullLight, " 2 , 5", 0x12, {17, 250, 1, 0.5f, 0}, {}},
        {"variants 0 and 9 fill none", "wall-light", fullLight, "0,9", 0x00, {17, 250, 1, 0.5f, 0}, {}},
        {"radius 0 keeps the light dark",
         "wall-light",
         R"({"r":1,"g":1,"b":1,"radius":0})",
         "",
         0xFF,
         {},
         {}},
        {"small radius, no direction",
         "wall-light",
         R"({"r":1,"g":1,"b":1,"radius":20,"dir":1.5})",
         "+3",
         0x04,
         {0, 20, 1, 1, 1},
         {}},
        {"missing colour", "wall-light", R"({"r":1,"g":1,"radius":20})", "", 0xFF, {}, {}},
        {"boolean colour", "wall-light", R"({"r":true,"g":1,"b":1,"radius":20})", "", 0xFF, {}, {}},
        {"no properties", "wall-light", nullptr, "", 0xFF, {}, {}},
        {"stair with b only", "wall-stair", R"({"b": 2})", "", 0xFF, {}, {}},
        {"stair low bytes", "wall-stair", R"({"b": 258, "t": 3.0})", "8", 0x80, {}, {2, 3}},
        {"stair with a fraction", "wall-stair", R"({"b": 1, "t": 3.5})", "", 0xFF, {}, {}},
        {"stair without properties", "wall-stair", "{", "", 0xFF, {}, {}},
    };
    std::string rows;
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string id = std::to_string(i + 1);
        auto quoted = [](const char* text)
        { return text ? "'" + std::string(text) + "'" : std::string("NULL"); };
        rows += "INSERT INTO entries VALUES (" + id + ", " + id + ", NULL);";
        rows += "INSERT INTO entry_files VALUES (" + id + ", 'f.pc1', 1, 1);";
        rows += "INSERT INTO entry_special_behaviors VALUES (" + id + ", '" + cases[i].type + "', " +
                quoted(cases[i].properties) + ", " + quoted(cases[i].variants) + ");";
    }
    Load(rows);
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const ArtEntry& entry = ArtDatabase::GetEntry(static_cast<std::int32_t>(i + 1));
        const bool light = std::string(c.type) == "wall-light";
        // The flag is expected in every case, even when the properties are missing or the variant
        // list selects nothing, so a set flag does not promise a lit variant.
        EXPECT_EQ(entry.wallFlags, light ? ArtEntry::kWallLight : ArtEntry::kWallStair);
        for (std::size_t v = 0; v < ArtEntry::kVariants; ++v)
        {
            SCOPED_TRACE(v);
            const bool filled = (c.variantMask >> v) & 1;
            // Variants that were not selected must still hold defaults, and a light row must leave
            // the stairs alone just as a stair row must leave the lights.
            const ArtLight expectedLight = light && filled ? c.light : ArtLight{};
            const ArtStair expectedStair = !light && filled ? c.stair : ArtStair{};
            EXPECT_EQ(entry.lights[v].direction, expectedLight.direction);
            EXPECT_EQ(entry.lights[v].radius, expectedLight.radius);
            EXPECT_EQ(entry.lights[v].red, expectedLight.red);
            EXPECT_EQ(entry.lights[v].green, expectedLight.green);
            EXPECT_EQ(entry.lights[v].blue, expectedLight.blue);
            EXPECT_EQ(entry.stairs[v].b, expectedStair.b);
            EXPECT_EQ(entry.stairs[v].t, expectedStair.t);
        }
    }
}

TEST(ArtLightTest, DirectionCodesGiveStepsAndAngles)
{
    const struct
    {
        // The low four bits choose the step and the bit 0x10 marks a directed light. 17 is 0x11,
        // which means step 1 and directed, while 0x02 is step 2 without the mark.
        std::uint8_t direction;
        bool directed;
        std::int32_t first;
        std::int32_t second;
        // Opposite steps lie 180 degrees apart: 45 and -135, -45 and 135. The angle does not
        // depend on the directed bit, so 0x02 and 0x04 have one too; codes without a step give 0.
        float angle;
    } cases[] = {
        {17, true, -1, 0, 45},    {0x02, false, 1, 0, -135}, {0x13, true, 0, -1, -45},
        {0x04, false, 0, 1, 135}, {0x15, true, 0, 0, 0},     {0x00, false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.direction));
        // Starting from 9, a value no step has, shows that DecodeDirection writes both outputs
        // even when the step is 0.
        std::int32_t first = 9, second = 9;
        ArtLight::DecodeDirection(c.direction, first, second);
        EXPECT_EQ(ArtLight::IsDirected(c.direction), c.directed);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(ArtLight::DirectionAngle(c.direction), c.angle);
    }
}

TEST_F(ArtDatabaseTest, TagsTheirTextsHintsAndFilters)
{
    // The tags columns are id, name, category and a comma-separated list of hints; entry_tags
    // pairs an entry's row key with a tag id. Two of those pairs must have no effect: row 4 has a
    // blank file name and is dropped, and row 9 does not exist.
    Load("INSERT INTO tags VALUES (1, 'Stone', 'Walls', 'all');"
         "INSERT INTO tags VALUES (2, 'Brick', 'Walls', 'deprecated,,old');"
         "INSERT INTO tags VALUES (3, 'Grass', NULL, '');"
         "INSERT INTO tags VALUES (4, 'Sand', 'Ground', NULL);"
         "INSERT INTO tags VALUES (5, 'Old', 'First', 'x');"
         "INSERT INTO tags VALUES (5, 'New', 'Second', NULL);"
         "INSERT INTO tags VALUES (NULL, 'no id', NULL, NULL);"
         "INSERT INTO tags VALUES (6, NULL, 'no name', NULL);"
         "INSERT INTO entries VALUES (1, 100, NULL); INSERT INTO entry_files VALUES (1, 'a.pc1', 1, 1);"
         "INSERT INTO entries VALUES (2, 200, NULL); INSERT INTO entry_files VALUES (2, 'b.pc1', 1, 1);"
         "INSERT INTO entries VALUES (3, 300, NULL); INSERT INTO entry_files VALUES (3, 'c.pc1', 1, 1);"
         "INSERT INTO entries VALUES (4, 150, NULL); INSERT INTO entry_files VALUES (4, ' ', 1, 1);"
         "INSERT INTO entry_tags VALUES (2, 2); INSERT INTO entry_tags VALUES (1, 4);"
         "INSERT INTO entry_tags VALUES (4, 1); INSERT INTO entry_tags VALUES (2, 3);"
         "INSERT INTO entry_tags VALUES (9, 1);");

    // The text joins category and name with the separator; without a category, as for tag 3, it is
    // the name alone.
    EXPECT_EQ(ArtDatabase::GetTag(1).GetText(), u"Walls \u00BB Stone");
    EXPECT_EQ(ArtDatabase::GetTag(3).GetText(), u"Grass");
    EXPECT_TRUE(ArtDatabase::GetTag(1).HasCategory());
    EXPECT_FALSE(ArtDatabase::GetTag(3).HasCategory());
    // Hints are split at each comma and empty pieces are kept, so two commas in a row give an
    // empty hint. An empty column gives no hints at all, not one empty hint.
    EXPECT_EQ(ArtDatabase::GetTag(2).hints, (std::vector<std::string>{"deprecated", "", "old"}));
    EXPECT_TRUE(ArtDatabase::GetTag(3).hints.empty());
    // True only because tag 2 has that empty hint. The comparison is for a whole hint in the exact
    // letter case, so neither "Deprecated" nor "deprecated," is found.
    EXPECT_TRUE(ArtDatabase::GetTag(2).Contains(""));
    EXPECT_FALSE(ArtDatabase::GetTag(2).Contains("Deprecated"));
    EXPECT_FALSE(ArtDatabase::GetTag(2).Contains("deprecated,"));
    // A repeated id: the later row's name and category win, the earlier hints stay, the id is
    // listed twice.
    EXPECT_EQ(ArtDatabase::GetTag(5).GetText(), u"Second \u00BB New");
    EXPECT_EQ(ArtDatabase::GetTag(5).hints, (std::vector<std::string>{"x"}));
    // Tag 6 has a NULL name and was not stored, so it gives the same shared empty tag as an id
    // that does not exist.
    EXPECT_EQ(&ArtDatabase::GetTag(6), &ArtDatabase::GetTag(0));
    EXPECT_EQ(&ArtDatabase::GetTag(42), &ArtDatabase::GetTag(0));
    const auto tagIds = ArtDatabase::GetTagIds();
    EXPECT_EQ(std::vector<std::int32_t>(tagIds.begin(), tagIds.end()),
              (std::vector<std::int32_t>{1, 2, 3, 4, 5, 5}));

    // Entry 200's tags are contiguous and in row order; entry 100 has one.
    const ArtEntry& brick = ArtDatabase::GetEntry(200);
    // The two rows for this entry are separated in the table by rows for other entries, so the
    // loader has to gather them.
    EXPECT_EQ(std::vector<std::int32_t>(brick.GetTags().begin(), brick.GetTags().end()),
              (std::vector<std::int32_t>{2, 3}));
    const ArtEntry& sand = ArtDatabase::GetEntry(100);
    ASSERT_EQ(sand.tagCount, 1);
    EXPECT_EQ(sand.tags[0], 4);
    const ArtEntry& untagged = ArtDatabase::GetEntry(300);

    // Tag 1 ("all" in Walls) passes every entry with a Walls tag; others pass their carriers.
    EXPECT_TRUE(ArtDatabase::MatchesTag(brick, 1));
    EXPECT_FALSE(ArtDatabase::MatchesTag(sand, 1));
    EXPECT_FALSE(ArtDatabase::MatchesTag(untagged, 1));
    EXPECT_TRUE(ArtDatabase::MatchesTag(brick, 2));
    EXPECT_TRUE(ArtDatabase::MatchesTag(sand, 4));
    EXPECT_FALSE(ArtDatabase::MatchesTag(sand, 2));
    // The hint is reached through the entry's tags: tag 2 has "deprecated" and belongs to brick,
    // and sand's tag 4 has no hints.
    EXPECT_TRUE(ArtDatabase::HasTagWithHint("deprecated", brick));
    EXPECT_FALSE(ArtDatabase::HasTagWithHint("deprecated", sand));
    EXPECT_THROW(ArtDatabase::HasTagWithHint(nullptr, brick), NullPointerException);
    EXPECT_TRUE(ArtDatabase::HasAnyTag("old", brick));
    EXPECT_FALSE(ArtDatabase::HasAnyTag("all", untagged));
    EXPECT_THROW(ArtDatabase::HasAnyTag(nullptr, brick), NullPointerException);
    EXPECT_THROW(ArtDatabase::GetTag(1).Contains(nullptr), NullPointerException);
}

TEST_F(ArtDatabaseTest, FaultsFailTheLoadAndKeepWhatWasReadBefore)
{
    const std::string entry =
        "INSERT INTO entries VALUES (1, 1, NULL); INSERT INTO entry_files VALUES (1, 'a', 1, 1);";
    // A good load comes first, so that there is something to keep when the later ones fail.
    Load(entry);
    EXPECT_EQ(ArtDatabase::GetFilename(1), "a");

    // The second row has its own key but the same art id 1, and that id must be unique.
    Write(entry + "INSERT INTO entries VALUES (2, 1, NULL); INSERT INTO entry_files VALUES (2, 'b', 1, 1);");
    ExpectThrowText<BadImageFormatException>([] { ArtDatabase::Load(); },
                                             "Something went wrong. There is a duplicate fixed art ID.");
    // The file name "b" of the duplicate must not show through after the failure.
    EXPECT_EQ(ArtDatabase::GetFilename(1), "a");

    // Unlike bad properties, a bad variant list fails the whole load, even though these rows have
    // no properties that could make a light. Each piece between commas has to be a whole number,
    // which rules out empty pieces, words, fractions and doubled signs. 99999999999 does not fit
    // 32 bits and is reported as std::invalid_argument too.
    for (const char* variants : {"1,,2", "1,", "x", "", " ", "1.5", "+-1", "99999999999"})
    {
        SCOPED_TRACE(variants);
        Write(entry + "INSERT INTO entry_special_behaviors VALUES (1, 'wall-light', NULL, '" + variants +
              "');");
        // A list that is entirely empty is the exception, since it selects every variant; a single
        // space is already an error.
        if (std::string(variants).empty())
            EXPECT_NO_THROW(ArtDatabase::Load());
        else
            EXPECT_THROW(ArtDatabase::Load(), std::invalid_argument);
    }

    // The x'' form stores raw bytes, which lets the test put text in the column that is not
    // well-formed UTF-8.
    Write(entry + "UPDATE entries SET description = x'C0AF' WHERE id = 1;");
    ExpectThrowText<UnicodeException>([] { ArtDatabase::Load(); }, "Unsupported UTF-8 code sequence.");
    // These four bytes are well-formed UTF-8, but the loader refuses sequences of that length, so
    // characters beyond U+FFFF cannot appear in tag names.
    Write(entry + "INSERT INTO tags VALUES (1, x'F09F9880', NULL, NULL);");
    ExpectThrowText<UnicodeException>([] { ArtDatabase::Load(); }, "Unsupported UTF-8 code sequence.");

    // The relative path works because the fixture has made its own folder the current one. A
    // missing file has to be an error here, although SQLite's plain open call would create an
    // empty database.
    std::filesystem::remove("Data/Art.frc");
    ExpectThrowText<FileException>([] { ArtDatabase::Load(); },
                                   "SQLite file exception for file Data/Art.frc.");
}

} // namespace
} // namespace Corvanth
