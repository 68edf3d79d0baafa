/*
 * Exercises a game map end to end: loading and saving its file, resetting it, asking whether a
 * tile is blocked, reading ground and wall words, and turning tile codes into sprites. The fixture
 * writes a small art database into a temporary folder and makes that the working folder, then
 * builds a storage and an empty map for each test. Tests fill the map either from an encoded
 * sample file or level by level through PutLevel, which writes straight into the grid. Tests that
 * go through a GridSpace must announce later grid changes, since the space may answer from its
 * cache.
 */
#include "world/map/Map.h"

#include "core/Exceptions.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/ExpectThrowText.h"
#include "support/FullDiskFileSystem.h"
#include "world/support/WorldTestSupport.h"
#include "support/map/MapBytes.h"
#include "support/map/SampleMap.h"
#include "world/particles/FixedLightLevel.h"
#include "world/particles/FreeStandingLight.h"
#include "world/spaces/GridSpace.h"
#include "world/spaces/MapSprites.h"
#include "world/sprites/Sprite.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace Corvanth::Testing
{
namespace
{

using namespace std::string_literals;

// Wall tile numbers of the art below.
enum Wall : std::uint16_t
{
    // A wall's art entry is 3000 plus its number here, so kStone is entry 3001 and kArch is entry
    // 3006. The numbers must stay in step with the rows the fixture constructor inserts.
    kStone = 1,
    kStair = 2,
    kDoor = 3,
    kCurtain = 4,     // walk-through
    kCurtainDoor = 5, // a two-state door that is also walk-through
    kArch = 6,        // two-state visual, walk-through: never blocks
};

// Builds the SQL for one art entry: its entries row, its file row and, when a behavior is given,
// one behavior row whose properties are the quoted text or SQL NULL. Nothing is escaped, so
// arguments must not contain a single quote. An entry that needs two behaviors gets the second
// from a separate INSERT, because another call would repeat the entry and file rows as well.
std::string Art(int fixedId, const char* behavior = nullptr, const char* properties = nullptr)
{
    const std::string id = std::to_string(fixedId);
    std::string rows = "INSERT INTO entries VALUES (" + id + ", " + id +
                       ", NULL);"
                       "INSERT INTO entry_files VALUES (" +
                       id + ", 'tile" + id + ".pc1', 32, 32);";
    if (behavior)
        rows += "INSERT INTO entry_special_behaviors VALUES (" + id + ", '" + behavior + "', " +
                (properties ? "'" + std::string(properties) + "'" : "NULL"s) + ", NULL);";
    return rows;
}

// Returns the file as unsigned bytes, so whole files can be compared and a single byte can be
// checked as a number without the sign of char getting in the way.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
{
    const std::string text = TempDir::ReadFile(path);
    return {text.begin(), text.end()};
}

// Runs inside the test's folder with an art database of grounds 1 to 5 and the walls above, a
// game-data storage and a map over it.
class MapTest : public WorldTest
{
protected:
    // The old working folder is saved in the initializer, before the body changes it. The database
    // has to be on disk before ArtDatabase::Load, which takes no path and so depends on the folder
    // set here.
    MapTest() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir.Path());
        std::string rows;
        for (int ground = 1; ground <= 5; ++ground)
            rows += Art(1000 + ground);
        // Entries 3005 and 3006 each receive a second behavior row, which makes them walk-through
        // on top of their two-state kind. The blocked test relies on that pairing to tell a door
        // from a mere visual.
        rows += Art(3000 + kStone) + Art(3000 + kStair, "wall-stair", R"({"b": 0, "t": 96})") +
                Art(3000 + kDoor, "wall-2state-door") + Art(3000 + kCurtain, "wall-walk-through") +
                Art(3000 + kCurtainDoor, "wall-2state-door") +
                "INSERT INTO entry_special_behaviors VALUES (3005, 'wall-walk-through', NULL, NULL);" +
                Art(3000 + kArch, "wall-2state-visual") +
                "INSERT INTO entry_special_behaviors VALUES (3006, 'wall-walk-through', NULL, NULL);";
        WriteArtDatabase(dir / "Data/Art.frc", rows);
        ArtDatabase::Load();
        std::filesystem::create_directories(dir / "Maps");
    }
    // Runs before the base class is destroyed, so the process is back in its old folder by the
    // time the base fixture goes away. The art database is cleared here so that its entries do not
    // carry over into the next test.
    ~MapTest() override
    {
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
    }

    // The base SetUp comes first because the storage is built on the fileSystem it leaves ready,
    // and the map in turn is built on the storage.
    void SetUp() override
    {
        WorldTest::SetUp();
        storage = GC::New<ObjectStorage>(fileSystem);
        map = GC::New<Map>(storage);
    }

    RefPtr<Path> PathOf(const std::string& name) { return MakeRef<Path>(fileSystem, name); }
    void WriteMap(const std::string& name, const ReferenceWindow& window)
    {
        // The text is built from a pair of iterators rather than a C string, so zero bytes in the
        // encoded map do not cut it short.
        const std::vector<std::uint8_t> bytes = EncodeMapBytes(window);
        dir.WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }
    // A level in memory form with the codes given, stored into the map's grid.
    void PutLevel(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t ground0, std::uint16_t wall0,
                  const std::vector<std::string>& codes = {})
    {
        // Only slot 0 of the ground and wall arrays is set. Tests that need another slot, such as
        // a second wall, build the MapCellLevel themselves.
        MapCellLevel level;
        level.ground[0] = ground0;
        level.wall[0] = wall0;
        if (!codes.empty())
        {
            // Codes are inserted in the order given, and that order matters to the tests: a rule
            // placed earlier can decide before a later one is reached.
            TileCodeArray array;
            for (const std::string& code : codes)
                array.Insert(TileCode(code));
            TileCodeTable::Store(level.codes, array);
        }
        // This replaces the level in the grid but announces nothing. A test that has already asked
        // a GridSpace about the cell must call RaiseTileChanged afterwards, or the space may still
        // give its old answer.
        map->GetGrid()->SetLevel(level, x, y, z);
    }

    std::filesystem::path m_previous;
    ObjectStorage* storage = nullptr;
    Map* map = nullptr;
};

TEST_F(MapTest, AMissingOrCorruptFileLoadsAsFarAsItGoesAndClearsTheSectorVersions)
{
    struct Case
    {
        const char* name;
        std::int32_t mapNumber;
        // Empty: no file at all.
        std::vector<std::uint8_t> bytes;
        // Whether the failed load is expected to remove the sector versions of the map's number.
        // With map number -1 they must stay.
        bool versionsCleared;
    };
    std::vector<std::uint8_t> truncated = EncodeMapBytes(MakeSampleMap());
    // Dropping a single byte damages just the last entry, so the loader gets through nearly the
    // whole file before it fails.
    truncated.resize(truncated.size() - 1);
    const Case cases[] = {
        {"missing", 3, {}, true},
        {"missing, no map number", -1, {}, false},
        {"cut short", 3, truncated, true},
    };
    for (const Case& item : cases)
    {
        SCOPED_TRACE(item.name);
        // Removing a file that does not exist is no error for std::filesystem::remove, so the
        // first pass needs no special case.
        std::filesystem::remove(dir / "Maps/nm3.map");
        if (!item.bytes.empty())
            dir.WriteFile("Maps/nm3.map", std::string(item.bytes.begin(), item.bytes.end()));
        StorageObject* versions = Map::LoadPatchVersioning(storage);
        for (int sector = 0; sector < 1024; ++sector)
        {
            // Both map numbers get a full set of 1024 sector versions, so a load that cleared the
            // wrong set, or cleared for number -1, would show in the count.
            versions->SetInteger(Map::FormatSectorKey(3, sector), 7);
            versions->SetInteger(Map::FormatSectorKey(-1, sector), 7);
        }
        // An entry of another map, which has to survive each load.
        versions->SetInteger("4:0", 9);

        // A new map per case, so cells read in one pass cannot be counted in the next.
        Map* loaded = GC::New<Map>(storage);
        loaded->SetId(item.mapNumber);
        EXPECT_FALSE(loaded->Load(PathOf("Maps/nm3.map")));
        // The bounds are those of a full map even though the load failed.
        EXPECT_EQ(loaded->GetBounds(), (TileRectangle{0, 0, 512, 512}));
        // Two sets of 1024 plus the entry of map 4 make 2049. Clearing the set of map 3 leaves
        // 1025.
        EXPECT_EQ(versions->GetIntegerCount(), item.versionsCleared ? 1025u : 2049u);
        EXPECT_EQ(versions->GetInteger("4:0"), 9);
        const MapGrid& grid = *loaded->GetGrid();
        int cellsWithLevels = 0;
        for (int x = 0; x < 512; ++x)
            for (int y = 0; y < 512; ++y)
                cellsWithLevels += grid.GetHead(x, y) != nullptr;
        if (item.bytes.empty())
        {
            EXPECT_EQ(cellsWithLevels, 0);
        }
        else
        {
            // The last entry of the file is that of the last code tile, whose cell fails: the
            // cells before it in the file's column order were read, none after it.
            using P = SampleMapPlaces;
            const int lastCodeX = P::kCodeX + static_cast<int>(SampleMapCodes().size()) - 1;
            // Columns are read one after another, 512 cells each, so this is the number of cells
            // before the failing one. If that cell were (10, 3), ten full columns and three more
            // cells would give 5123.
            EXPECT_EQ(cellsWithLevels, lastCodeX * 512 + P::kCodeY);
            EXPECT_EQ(loaded->GetGround({P::kHouseLeft, P::kHouseTop, 1}, 0).tile, P::kUpperFloorTile);
            // Cell (300, 300) comes after the cut in column order, so it was not reached.
            EXPECT_EQ(grid.GetHead(300, 300), nullptr);
        }
        // The map stays usable with what it has.
        EXPECT_FALSE(loaded->IsBlocked({5, 5, 0}, nullptr));
        for (int sector = 0; sector < 1024; ++sector)
            versions->RemoveInteger(Map::FormatSectorKey(-1, sector));
    }
}

TEST_F(MapTest, SavingWritesTheSourceByteForByte)
{
    // A load followed by a save must give identical bytes, and saving to a new path also makes
    // that path the map's source.
    WriteMap("Maps/nm1.map", MakeSampleMap());
    const std::vector<std::uint8_t> original = FileBytes(dir / "Maps/nm1.map");
    ASSERT_TRUE(map->Load(PathOf("Maps/nm1.map")));
    EXPECT_EQ(map->GetSource()->GetText(), "Maps/nm1.map");

    EXPECT_TRUE(map->SaveToSource(PathOf("Maps/nm2.map")));
    EXPECT_EQ(FileBytes(dir / "Maps/nm2.map"), original);
    EXPECT_EQ(map->GetSource()->GetText(), "Maps/nm2.map");

    // A change saved to the source the map now has.
    PutLevel(0, 0, 0, 4, 0);
    // Save writes to the current source, now nm2, so nm1 keeps its original bytes while nm2
    // changes.
    map->Save();
    EXPECT_EQ(FileBytes(dir / "Maps/nm1.map"), original);
    EXPECT_NE(FileBytes(dir / "Maps/nm2.map"), original);

    // Failures: into false from SaveToSource, raised from Save.
    fileSystem->Mount(MakeRef<FullDiskFileSystem>("Maps/nm9.map"));
    // The source is replaced even though the write fails. That is why the Save on the next line
    // runs into the same full disk instead of writing nm2 again.
    EXPECT_FALSE(map->SaveToSource(PathOf("Maps/nm9.map")));
    EXPECT_THROW(map->Save(), FileException);
    // A null source is also taken over before the failure is reported as false, so the following
    // Save complains about the null source.
    EXPECT_FALSE(map->SaveToSource(nullptr));
    ExpectThrowText<NullPointerException>([&] { map->Save(); }, "source: Must not be null.");
    ExpectThrowText<NullPointerException>([&] { map->Load(nullptr); }, "source: Must not be null.");
    EXPECT_EQ(map->GetSource(), nullptr);
}

TEST_F(MapTest, ResetDetachesTheMapFromItsFile)
{
    WriteMap("Maps/nm1.map", MakeSampleMap());
    ASSERT_TRUE(map->Load(PathOf("Maps/nm1.map")));
    const std::vector<std::uint8_t> original = FileBytes(dir / "Maps/nm1.map");
    // The rectangle is given as left, top, right, bottom, and the left edge may be negative.
    map->Reset({-10, 5, 20, 9});
    EXPECT_EQ(map->GetSource(), nullptr);
    EXPECT_EQ(map->GetBounds(), (TileRectangle{-10, 5, 20, 9}));
    EXPECT_EQ(map->GetGrid()->GetHead(0, 5), nullptr);
    // With no source left, Save must raise rather than fall back on the file loaded earlier. The
    // next check confirms that file is unchanged.
    EXPECT_THROW(map->Save(), NullPointerException);
    EXPECT_EQ(FileBytes(dir / "Maps/nm1.map"), original);
    // The reallocated cell information follows the new bounds.
    PutLevel(-10, 5, 0, 1, kStone);
    // The left and top edges belong to the map, so the wall at (-10, 5) is found. The right edge
    // does not, so x = 20 counts as outside, and outside tiles do not block.
    EXPECT_TRUE(map->IsBlocked({-10, 5, 0}, nullptr));
    EXPECT_FALSE(map->IsBlocked({20, 5, 0}, nullptr));
}

// Mended: the map is written through the atomic file replacement, so a write that fails half-way
// (here at the file-size limit) raises and leaves the previous file whole.
TEST_F(MapTest, AFailedSaveRaisesAndKeepsTheOldFile)
{
    WriteMap("Maps/nm1.map", MakeSampleMap());
    ASSERT_TRUE(map->Load(PathOf("Maps/nm1.map")));
    const std::vector<std::uint8_t> original = FileBytes(dir / "Maps/nm1.map");
    // A change in memory that the failed save must not bring to disk and that the later successful
    // save must.
    PutLevel(0, 0, 0, 4, kStone);

    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
    // soft one again afterwards.
    rlimit limited = previous;
    // 1 << 20 is 1048576 bytes. The encoded map has to be larger than this for the write to fail
    // part of the way through.
    limited.rlim_cur = 1 << 20;
    // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored, the
    // write returns an error instead, which Save can turn into an exception.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string failure;
    try
    {
        map->Save();
    }
    catch (const FileException& error)
    {
        failure = error.what();
    }
    // Limit and handler apply to the whole process, so both are restored before anything is
    // checked or saved again.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failure, "Error writing 'Maps/nm1.map'.");
    EXPECT_EQ(FileBytes(dir / "Maps/nm1.map"), original);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "Maps"))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    map->Save();
    // The index is an offset into the file, and the expected 4 is the ground number put at (0, 0,
    // 0). It shows that the retry wrote the change.
    EXPECT_EQ(FileBytes(dir / "Maps/nm1.map")[4], 4);
}

TEST_F(MapTest, BlockedTest)
{
    map->Reset({0, 0, 16, 16});
    // Column x holds one case on level 0 (and level 1 for the upper-level cases).
    PutLevel(1, 0, 0, 1, 0, {"G\x05"s});
    // The s suffix keeps the zero byte inside the code. As a plain C string it would end after the
    // x and become the code without a value that column 4 tests.
    PutLevel(2, 0, 0, 1, kStone, {"x\x00"s});
    PutLevel(3, 0, 0, 1, 0, {"x\x01"s});
    PutLevel(4, 0, 0, 1, 0, {"x"s});
    PutLevel(5, 0, 0, 1, kStone);
    PutLevel(6, 0, 0, 1, kStair);
    PutLevel(7, 0, 0, 1, kCurtain);
    PutLevel(8, 0, 0, 1, kCurtainDoor);
    PutLevel(9, 0, 0, 1, kArch);
    // A tile word holds the tile number in its low 13 bits and the variant above them: 1 | 5 << 13
    // is 40961, still stone, but variant 5.
    PutLevel(10, 0, 0, 1, kStone | 5 << 13, {"sXPZAAAA10"s, "s%1"s});
    PutLevel(11, 0, 0, 1, 0, {"H\x07"s, "y\x00"s});
    PutLevel(12, 0, 0, 1, 0, {"y\x01"s});
    PutLevel(13, 0, 0, 1, 0, {"y\x02"s});
    PutLevel(14, 0, 0, 1, kStone, {"G\x05"s});
    PutLevel(15, 0, 0, 1, 0);
    // Slot 0 has no wall and slot 1 has stone. The tile is expected to be open, so the blocked
    // test goes by the first wall slot.
    MapCellLevel wallOne;
    wallOne.ground[0] = 1;
    wallOne.wall[1] = kStone;
    map->GetGrid()->SetLevel(wallOne, 15, 0, 1);
    // The same cell has a door on level 0 and stone on level 1, so that each level is seen to
    // answer for itself.
    PutLevel(0, 1, 0, 1, kDoor);
    PutLevel(0, 1, 1, 1, kStone);
    PutLevel(0, 2, 0, 1, kStair, {"G\x05"s});
    PutLevel(1, 2, 0, 1, kDoor, {"G\x05"s});
    // The next two cells differ in code order. Here the hall is checked first, so a stranger is
    // stopped before modifier 0 can open the wall; in the cell after it, modifier 1 comes first
    // and blocks even a member of the hall.
    PutLevel(2, 2, 0, 1, kStone, {"G\x05"s, "x\x00"s});
    PutLevel(3, 2, 0, 1, 0, {"x\x01"s, "G\x05"s});
    PutLevel(4, 2, 0, 1, 0, {"sPS3"s, "G\x05"s, "H\x07"s});
    // The byte 0x60 is 96, a hall none of the viewers belongs to. The same cell is used below to
    // check floor height.
    PutLevel(5, 2, 0, 1, 0, {"G\x60"s});

    // The three viewers differ in what they carry: member has hall 5 and house 7 but sets no
    // reputation, stranger has hall 4, reputation -1 and no house, and hero matches member but
    // adds reputation 1.
    auto* member = NewSprite<StubCreature>();
    member->SetIntProperty("Guild Hall ID", 5);
    member->SetIntProperty("House ID", 7);
    auto* stranger = NewSprite<StubCreature>();
    stranger->SetIntProperty("Guild Hall ID", 4);
    stranger->SetIntProperty("Reputation", -1);
    auto* hero = NewSprite<StubCreature>();
    hero->SetIntProperty("Guild Hall ID", 5);
    hero->SetIntProperty("House ID", 7);
    hero->SetIntProperty("Reputation", 1);

    struct Case
    {
        const char* name;
        TilePosition tile;
        Sprite* viewer;
        bool blocked;
    };
    // The table fixes the precedence of the rules. A level outside 0 to 7 blocks, while a tile
    // outside the bounds does not. Hall and house codes stop a viewer who does not match but let a
    // null viewer pass. A matching hall is no free pass, since the wall behind it still counts.
    // Wall modifier 0 opens a wall, modifier 1 closes open ground, and a modifier without a value
    // byte changes nothing. A door blocks even when it is also walk-through.
    const Case cases[] = {
        {"level 8", {0, 0, 8}, nullptr, true},
        {"level -1", {0, 0, -1}, nullptr, true},
        {"x = 16, outside", {16, 0, 0}, nullptr, false},
        {"y = -1, outside", {1, -1, 0}, nullptr, false},
        {"an empty cell", {0, 0, 0}, nullptr, false},
        {"a missing level", {5, 0, 3}, nullptr, false},
        {"guild hall 5, viewer of hall 4", {1, 0, 0}, stranger, true},
        {"guild hall 5, viewer of hall 5", {1, 0, 0}, member, false},
        {"guild hall 5, no viewer", {1, 0, 0}, nullptr, false},
        {"guild hall 5 over a wall, viewer of hall 5", {14, 0, 0}, member, true},
        {"wall modifier 0 over a solid wall", {2, 0, 0}, nullptr, false},
        {"wall modifier 1 on open ground", {3, 0, 0}, nullptr, true},
        {"wall modifier alone", {4, 0, 0}, nullptr, false},
        {"solid wall", {5, 0, 0}, nullptr, true},
        {"stair", {6, 0, 0}, nullptr, false},
        {"walk-through wall", {7, 0, 0}, nullptr, false},
        {"closed walk-through door", {8, 0, 0}, nullptr, true},
        {"walk-through two-state wall that is no door", {9, 0, 0}, nullptr, false},
        {"light codes do not hide the wall", {10, 0, 0}, member, true},
        {"house 7, house 7 and no reputation rule broken", {11, 0, 0}, member, false},
        {"house 7, viewer of no house", {11, 0, 0}, stranger, true},
        {"reputation rule 0, reputation 1", {11, 0, 0}, hero, false},
        {"reputation rule 1, reputation 1", {12, 0, 0}, hero, true},
        {"reputation rule 1, reputation -1", {12, 0, 0}, stranger, false},
        {"reputation rule 2", {13, 0, 0}, stranger, false},
        {"wall 1 only", {15, 0, 1}, nullptr, false},
        {"a door without a state", {0, 1, 0}, nullptr, true},
        {"a wall on the upper level", {0, 1, 1}, nullptr, true},
        {"guild hall 5 on a stair, viewer of hall 5", {0, 2, 0}, member, false},
        {"guild hall 5 on a stair, viewer of hall 4", {0, 2, 0}, stranger, true},
        {"guild hall 5 before a door without a state, viewer of hall 5", {1, 2, 0}, member, true},
        {"guild hall 5 before a door, viewer of hall 4", {1, 2, 0}, stranger, true},
        {"guild hall 5, then wall modifier 0 over a wall, viewer of hall 5", {2, 2, 0}, member, false},
        {"guild hall 5, then wall modifier 0 over a wall, viewer of hall 4", {2, 2, 0}, stranger, true},
        {"guild hall 5, then wall modifier 0 over a wall, no viewer", {2, 2, 0}, nullptr, false},
        {"wall modifier 1 before guild hall 5, viewer of hall 5", {3, 2, 0}, member, true},
        {"guild hall 5 and house 7, viewer of both", {4, 2, 0}, member, false},
        {"guild hall 5 and house 7, no viewer", {4, 2, 0}, nullptr, false},
        {"guild hall 96, viewer of hall 5", {5, 2, 0}, member, true},
        {"guild hall 5 and house 7, viewer of hall 4", {4, 2, 0}, stranger, true},
    };
    // Asked twice through a space over the map (the second time the space reads the cached
    // answer where it can), and of the map itself.
    GridSpace* space = GC::New<GridSpace>(map);
    space->Initialize(manager);
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& item : cases)
            EXPECT_EQ(space->IsBlocked(item.viewer, item.tile, true), item.blocked)
                << item.name << " " << pass;
    for (const Case& item : cases)
        EXPECT_EQ(map->IsBlocked(item.tile, item.viewer), item.blocked) << item.name;

    // A closing door blocks; once it opens it no longer does, even while it is still moving.
    const TilePosition door{0, 1, 0};
    map->SetDoorState(door, {0.0f, DoorMode::Closing});
    EXPECT_TRUE(map->IsBlocked(door, nullptr));
    // With false as last argument the value stays 0.0 for now, so the open answer comes from the
    // mode and not from how far the door has moved.
    map->ChangeDoorState(door, DoorMode::Opening, false);
    EXPECT_EQ(map->GetDoorState(door).value, 0.0f);
    EXPECT_FALSE(map->IsBlocked(door, nullptr));
    map->Update(0.25f);
    EXPECT_FALSE(map->IsBlocked(door, nullptr));
    // A door in Standing mode blocks again, although it was opening a moment ago.
    map->ChangeDoorState(door, DoorMode::Standing, false);
    EXPECT_TRUE(map->IsBlocked(door, nullptr));

    // A level's guild-hall number is no floor height: 96 lifts no walker.
    EXPECT_EQ(map->GetFloorHeight({5, 2, 0}), 0.0f);
    EXPECT_EQ(map->ResolveLevel({5, 2, 0}), (TilePosition{5, 2, 0}));
    // The stair gives the contrast: it does raise the floor, and the guild-hall code on the same
    // tile does not disturb that.
    EXPECT_EQ(map->GetFloorHeight({0, 2, 0}), 1.0f);

    // The answers follow changed cells once the change is announced.
    PutLevel(5, 0, 0, 1, kStone, {"x\x00"s});
    PutLevel(15, 0, 0, 1, 0, {"x\x01"s});
    PutLevel(1, 0, 0, 1, 0, {"G\x04"s});
    PutLevel(2, 2, 0, 1, kStone, {"G\x05"s});
    // The right and bottom edges are exclusive, so this covers columns 1 to 15 of row 0, and the
    // next call columns 0 to 15 of row 2. Together they hold the four changed cells.
    map->RaiseTileChanged({1, 0, 16, 1});
    map->RaiseTileChanged({0, 2, 16, 3});
    EXPECT_FALSE(space->IsBlocked(nullptr, {5, 0, 0}, true));
    EXPECT_TRUE(space->IsBlocked(nullptr, {15, 0, 0}, true));
    EXPECT_FALSE(map->IsBlocked({5, 0, 0}, nullptr));
    EXPECT_TRUE(map->IsBlocked({15, 0, 0}, nullptr));
    // The hall changed from 5 to 4, so the two viewers swap places. An answer cached for the old
    // code would fail both checks.
    EXPECT_FALSE(space->IsBlocked(stranger, {1, 0, 0}, true));
    EXPECT_TRUE(space->IsBlocked(member, {1, 0, 0}, true));
    // Modifier 0 is gone from this cell, so the stone wall blocks again even for a viewer whose
    // hall matches.
    EXPECT_TRUE(map->IsBlocked({2, 2, 0}, member));
    EXPECT_TRUE(map->IsBlocked({2, 2, 0}, nullptr));
}

TEST_F(MapTest, LevelQueries)
{
    map->Reset({0, 0, 4, 4});
    MapCellLevel ground;
    // 5 | 2 << 13 is 16389, which reads back as tile 5, variant 2. Slot 1 is left empty on
    // purpose, between two used slots.
    ground.ground[0] = 5 | 2 << 13;
    ground.ground[2] = 3;
    ground.wall[0] = 1 << 13;
    map->GetGrid()->SetLevel(ground, 1, 1, 0);
    // Ground tile 1 (with a variant) on level 1, nothing on 2, a wall on 3 of another cell.
    PutLevel(1, 1, 1, 1 | 1 << 13, 0);
    // A level that exists but holds neither ground nor wall must be treated like a missing one by
    // the queries below.
    PutLevel(1, 1, 2, 0, 0);
    PutLevel(2, 2, 3, 0, kStone | 2 << 13);

    // The count runs up to the last used slot, gaps included: slots 0 and 2 are filled, so it is 3
    // and not 2.
    EXPECT_EQ(map->GetGroundCount({1, 1, 0}), 3);
    EXPECT_EQ(map->GetGround({1, 1, 0}, 0), (TileWord{5, 2}));
    EXPECT_EQ(map->GetGround({1, 1, 0}, 1), (TileWord{0, 0}));
    EXPECT_EQ(map->GetGround({1, 1, 0}, 2), (TileWord{3, 0}));
    // An index past the count gives an empty word rather than an error, as does a cell outside the
    // bounds further down.
    EXPECT_EQ(map->GetGround({1, 1, 0}, 3), (TileWord{0, 0}));
    // A word of variant bits alone still counts as a wall.
    EXPECT_EQ(map->GetWallCount({1, 1, 0}), 1);
    EXPECT_EQ(map->GetWall({1, 1, 0}, 0), (TileWord{0, 1}));
    EXPECT_EQ(map->GetWallCount({1, 1, 2}), 0);
    EXPECT_EQ(map->GetGroundCount({1, 1, 9}), 0);
    EXPECT_EQ(map->GetWall({2, 2, 3}, 0), (TileWord{kStone, 2}));
    EXPECT_EQ(map->GetGround({7, 7, 0}, 0), (TileWord{0, 0}));
    // A wall of variant bits only is no wall for the blocked test.
    EXPECT_FALSE(map->IsBlocked({1, 1, 0}, nullptr));

    EXPECT_FALSE(map->IsOpenAbove({1, 1, 0}));
    EXPECT_TRUE(map->IsOpenAbove({1, 1, 1}));
    // Level 1 of this cell has only ground tile 1, which the solid queries do not count. The plain
    // query above therefore sees something overhead and this one does not.
    EXPECT_TRUE(map->IsOpenAboveSolid({1, 1, 0}));
    EXPECT_TRUE(map->IsOpenAbove({1, 1, 5}));
    // The level passed in does not limit the search: starting from 7 gives 1 here, and starting
    // from 0 at (2, 2) gives 3.
    EXPECT_EQ(map->GetTopLevel({1, 1, 7}), 1);
    EXPECT_EQ(map->GetTopSolidLevel({1, 1, 7}), 0);
    EXPECT_EQ(map->GetTopLevel({2, 2, 0}), 3);
    EXPECT_EQ(map->GetTopSolidLevel({2, 2, 0}), 3);
    // A cell without levels, and one outside the bounds, answer 0, which cannot be told apart from
    // a cell whose top level is 0.
    EXPECT_EQ(map->GetTopLevel({3, 3, 0}), 0);
    EXPECT_EQ(map->GetTopSolidLevel({3, 3, 0}), 0);
    EXPECT_EQ(map->GetTopSolidLevel({-5, 3, 0}), 0);
}

TEST_F(MapTest, TileCodesMakeExpiringFixedSprites)
{
    map->Reset({0, 0, 8, 8});
    PutLevel(2, 3, 0, 1, 0, {"s%1"s, "sXPZAAAA10"s});
    PutLevel(2, 3, 1, 1, 0, {"s%6"s, "sXPZAAAA2.5"s});
    // Of these six codes two make a sprite, the light from sXPZ and the particle system from
    // sPS101. sPS14 only prints a message, and the remaining three make nothing.
    PutLevel(2, 3, 2, 1, 0, {"sXPZ"s, "sPS101"s, "s%7"s, "s%"s, "sScript"s, "sPS14"s});
    GridSpace* space = GC::New<GridSpace>(map);
    space->Initialize(manager);

    struct Made
    {
        std::string type;
        TilePosition tile;
        float level;
        ColorF color;
        float radius;
    };
    // Flattens the space's sprites into plain records, checking on the way that each belongs to
    // this manager and space and carries the expiring flag. Level, colour and radius stay zero for
    // sprites of another type.
    auto made = [&]
    {
        std::vector<Made> sprites;
        for (Sprite* sprite : space->GetMapSprites()->GetAllSprites())
        {
            EXPECT_EQ(sprite->GetManager(), manager);
            EXPECT_TRUE(sprite->HasFlags(Sprite::kExpiringFlag));
            EXPECT_EQ(sprite->GetSpace(), space);
            Made entry{std::string(sprite->GetTypeName()), sprite->GetCurrentTile(), 0.0f, {}, 0.0f};
            if (auto* level = dynamic_cast<FixedLightLevel*>(sprite))
                entry.level = level->GetLevel();
            if (auto* light = dynamic_cast<FreeStandingLight*>(sprite))
            {
                entry.color = light->GetColor();
                entry.radius = light->GetRadius();
            }
            sprites.push_back(entry);
        }
        return sprites;
    };

    // A level whose bit is clear makes nothing.
    map->CreateMapSprites(space, 2, 3, 0b11000);
    EXPECT_TRUE(made().empty());

    // Bit n of the mask stands for level n, so 0b001 asks for level 0 alone.
    map->CreateMapSprites(space, 2, 3, 0b001);
    std::vector<Made> sprites = made();
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].type, "FixedLightLevel");
    EXPECT_EQ(sprites[0].tile, (TilePosition{2, 3, 0}));
    EXPECT_EQ(sprites[0].level, 1.0f);
    EXPECT_EQ(sprites[1].type, "FreeStandingLight");
    // The letters fit (byte - 65) / 25: Z is 90 and gives 1, A is 65 and gives 0.
    EXPECT_EQ(sprites[1].color, (ColorF{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(sprites[1].radius, 10.0f);

    // Through the space: levels 1 and 2 have no expiring sprite yet, level 0 has.
    testing::internal::CaptureStderr();
    space->EnsureMapSprites(2, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unimplemented particle system #14\n");
    sprites = made();
    // Two sprites from the earlier call on level 0, two from level 1 and two from level 2.
    ASSERT_EQ(sprites.size(), 6u);
    EXPECT_EQ(sprites[2].type, "FixedLightLevel");
    EXPECT_EQ(sprites[2].tile, (TilePosition{2, 3, 1}));
    EXPECT_EQ(sprites[2].level, 0.024f);
    EXPECT_EQ(sprites[3].color, (ColorF{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(sprites[3].radius, 2.5f);
    // Kept: a missing colour letter reads as byte 0, which gives -2.6; and no radius text is 0.
    EXPECT_EQ(sprites[4].type, "FreeStandingLight");
    EXPECT_EQ(sprites[4].tile, (TilePosition{2, 3, 2}));
    // The same arithmetic gives (0 - 65) / 25 = -2.6 for the two missing letters.
    EXPECT_EQ(sprites[4].color, (ColorF{1.0f, -2.6f, -2.6f, 1.0f}));
    EXPECT_EQ(sprites[4].radius, 0.0f);
    EXPECT_EQ(sprites[5].type, "PhysicalParticleSystem");

    // Every level now holds an expiring sprite, so asking again makes none.
    space->EnsureMapSprites(2, 3);
    EXPECT_EQ(made().size(), 6u);
}

// The sample map of the data folder, through the game map.
TEST_F(MapTest, SampleMapOfTheDataFolder)
{
    const std::filesystem::path sample = std::filesystem::path(VELMOR_SOURCE_DIR) / "data/Maps/nm1.map";
    ASSERT_TRUE(std::filesystem::exists(sample)) << "the build makes " << sample;
    auto data = MakeRef<VirtualFileSystem>();
    // The folder mounted is two steps up from the sample, the data folder itself, so that
    // Maps/nm1.map resolves inside it.
    data->Mount(MakeRef<NativeFileSystem>(sample.parent_path().parent_path().string()));
    ASSERT_TRUE(map->Load(MakeRef<Path>(data, "Maps/nm1.map")));
    // The new path belongs to the test's own file system, so the save goes to the temporary folder
    // and the sample in the data folder is only read.
    EXPECT_TRUE(map->SaveToSource(PathOf("Maps/nm1.map")));
    EXPECT_EQ(FileBytes(dir / "Maps/nm1.map"), FileBytes(sample));

    using P = SampleMapPlaces;
    // No properties are set on this viewer, so it matches neither the guild hall nor the house
    // code.
    auto* stranger = NewSprite<StubCreature>();
    EXPECT_TRUE(map->IsBlocked({300, 300, 8}, nullptr));
    // The loaded map is 512 tiles wide, so x = 512 is the first column outside it, and outside
    // tiles do not block.
    EXPECT_FALSE(map->IsBlocked({512, 300, 0}, nullptr));
    EXPECT_FALSE(map->IsBlocked({300, 300, 0}, nullptr));
    EXPECT_TRUE(map->IsBlocked({P::kHouseLeft, P::kHouseTop + 1, 0}, nullptr));
    EXPECT_TRUE(map->IsBlocked({P::kDoorX, P::kDoorY, 0}, nullptr));
    map->ChangeDoorState({P::kDoorX, P::kDoorY, 0}, DoorMode::Opening, true);
    EXPECT_FALSE(map->IsBlocked({P::kDoorX, P::kDoorY, 0}, nullptr));
    EXPECT_FALSE(map->IsBlocked({P::kStairX, P::kStairY, 0}, nullptr));
    EXPECT_FALSE(map->IsBlocked({P::kHouseLeft + 1, P::kHouseTop + 1, 1}, nullptr));
    // The codes: guild hall 1, house 1, wall modifier 1, reputation rule 0, then the sprites.
    EXPECT_TRUE(map->IsBlocked({P::kCodeX, P::kCodeY, 0}, stranger));
    EXPECT_TRUE(map->IsBlocked({P::kCodeX + 1, P::kCodeY, 0}, stranger));
    EXPECT_TRUE(map->IsBlocked({P::kCodeX + 2, P::kCodeY, 0}, nullptr));
    EXPECT_FALSE(map->IsBlocked({P::kCodeX + 3, P::kCodeY, 0}, stranger));
    EXPECT_EQ(map->GetTopLevel({P::kHouseLeft + 1, P::kHouseTop + 1, 0}), 1);

    GridSpace* space = GC::New<GridSpace>(map);
    space->Initialize(manager);
    // Visits nine neighbouring code tiles. Those with blocking rules make no sprite, so three
    // sprites remain, and the vector comparison also fixes their order.
    for (int n = 0; n < 9; ++n)
        space->EnsureMapSprites(P::kCodeX + n, P::kCodeY);
    std::vector<std::string> types;
    for (Sprite* sprite : space->GetMapSprites()->GetAllSprites())
        types.emplace_back(sprite->GetTypeName());
    EXPECT_EQ(types,
              (std::vector<std::string>{"PhysicalParticleSystem", "FreeStandingLight", "FixedLightLevel"}));
}

} // namespace
} // namespace Corvanth::Testing
