/*
 * Runs tile maps against a small art database and checks what they derive from it. Ground and wall
 * tile numbers lead to art behaviours, these become cell information that the map keeps after the
 * first read, and level resolution and steps build on that. A tile changed after it was read is
 * seen only once RaiseTileChanged has covered it, so the tests set tiles first and announce later
 * changes. Doors are kept apart as states per position, moved by Update or by the refresh of a
 * bound sprite manager.
 */
#include "world/map/TileMap.h"

#include "core/GC.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/GridTileMap.h"
#include "support/TempDir.h"
#include "world/sprites/SpriteManager.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace Corvanth
{

// GoogleTest finds this by argument-dependent lookup and then prints a position as numbers in
// failure messages, which is why it stands outside the nested Testing namespace.
static void PrintTo(const TilePosition& position, std::ostream* out)
{
    *out << "(" << position.x << ", " << position.y << ", " << position.z << ")";
}

namespace Testing
{
namespace
{

// Ground tile numbers of the art below.
enum Ground : std::uint16_t
{
    // Ground n has its art under id 1000 + n, so kGrass is 1001. Number 8 gets no row at all.
    kGrass = 1,
    kMud = 2,         // speed 1.5
    kRoad = 3,        // speed 4.0
    kTar = 4,         // speed 0
    kSwamp = 5,       // sink depth 48
    kBridge = 6,      // a present bridge, speed 1.5
    kGhostBridge = 7, // a bridge without art file, speed 4.0
    kNoArt = 8,
};

// Wall tile numbers of the art below.
enum Wall : std::uint16_t
{
    // Wall n has its art under id 3000 + n. Ground 2001 would also reach 3001, the stone's id, if
    // numbers were not checked; its speed of 0 would then show as a cost factor of 16 instead of
    // 1.
    kStone = 1,         // also carries a ground speed of 0, for the tile-number range check
    kStair = 2,         // stair, top 96
    kLowStair = 3,      // stair, top 95
    kCurtain = 4,       // walk-through
    kCurtainStair = 5,  // walk-through, stair top 96
    kDoor = 6,          // two-state door
    kArch = 7,          // two-state visual, walk-through
    kGate = 8,          // two-state visual
    kUnknownWall = 9,   // no art at all
    kVariantStair = 10, // stair top 10, variant 3 top 96
};

// Puts the variant in the top three bits above a 13-bit tile number: Variant(10, 2) is 10 + 2 *
// 8192 = 16394. The stored number counts from 0, so 2 selects the rows for variant 3 in the
// database.
std::uint16_t Variant(std::uint16_t tile, std::uint16_t variant)
{
    return static_cast<std::uint16_t>(tile | variant << 13);
}

// Art rows: an entry with a file, and its behaviours.
std::string Art(int fixedId, bool present,
                std::initializer_list<std::pair<const char*, const char*>> behaviors,
                const char* variants = nullptr)
{
    const std::string id = std::to_string(fixedId);
    // The id fills both leading columns. Without present the entry exists but has no file row,
    // which is the case of the ghost bridge.
    std::string rows = "INSERT INTO entries VALUES (" + id + ", " + id + ", NULL);";
    if (present)
        rows += "INSERT INTO entry_files VALUES (" + id + ", 'tile" + id + ".pc1', 32, 32);";
    for (const auto& [type, properties] : behaviors)
    {
        rows += "INSERT INTO entry_special_behaviors VALUES (" + id + ", '" + type + "', " +
                (properties ? "'" + std::string(properties) + "'" : std::string("NULL")) + ", " +
                (variants ? "'" + std::string(variants) + "'" : std::string("NULL")) + ");";
    }
    return rows;
}

// Runs inside a folder with an art database of a few grounds and walls, over an 8 x 8 grid
// tile map; the database is opened relative to the working directory and cleared afterwards.
class TileMapTest : public testing::Test
{
protected:
    // m_dir is declared first and so exists before this body, and m_previous is read before the
    // working directory moves.
    TileMapTest() : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(m_dir.Path());
        // Entry 3010 gets a second stair row by hand, limited to variant 3, because Art gives all
        // behaviour rows of a call the same variants.
        const std::string rows =
            Art(1001, true, {}) + Art(1002, true, {{"ground-speed", R"({"speed": 1.5})"}}) +
            Art(1003, true, {{"ground-speed", R"({"speed": 4.0})"}}) +
            Art(1004, true, {{"ground-speed", R"({"speed": 0})"}}) +
            Art(1005, true, {{"ground-sink-depth", R"({"depth": 48})"}}) +
            Art(1006, true, {{"ground-bridge", nullptr}, {"ground-speed", R"({"speed": 1.5})"}}) +
            Art(1007, false, {{"ground-bridge", nullptr}, {"ground-speed", R"({"speed": 4.0})"}}) +
            Art(3001, true, {{"ground-speed", R"({"speed": 0})"}}) +
            Art(3002, true, {{"wall-stair", R"({"b": 0, "t": 96})"}}) +
            Art(3003, true, {{"wall-stair", R"({"b": 0, "t": 95})"}}) +
            Art(3004, true, {{"wall-walk-through", nullptr}}) +
            Art(3005, true, {{"wall-walk-through", nullptr}, {"wall-stair", R"({"b": 0, "t": 96})"}}) +
            Art(3006, true, {{"wall-2state-door", nullptr}}) +
            Art(3007, true, {{"wall-2state-visual", nullptr}, {"wall-walk-through", nullptr}}) +
            Art(3008, true, {{"wall-2state-visual", nullptr}}) +
            Art(3010, true, {{"wall-stair", R"({"b": 0, "t": 10})"}}) +
            "INSERT INTO entry_special_behaviors VALUES (3010, 'wall-stair', '{\"b\": 0, \"t\": 96}', '3');";
        WriteArtDatabase(m_dir / "Data/Art.frc", rows);
        ArtDatabase::Load();
        m_map = GC::New<GridTileMap>();
        m_map->Reset({0, 0, 8, 8});
    }
    ~TileMapTest() override
    {
        // Members are destroyed after this body, so the process leaves the folder before m_dir
        // goes away.
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previous);
    }

    TempDir m_dir;
    std::filesystem::path m_previous;
    GridTileMap* m_map;
};

TEST_F(TileMapTest, CellInformationComesFromTheGroundAndWallArt)
{
    struct Case
    {
        const char* name;
        std::uint16_t ground[3];
        std::uint16_t wall;
        std::uint8_t flags;
        float floorHeight;
        float costFactor;
        float sinkOffset;
    };
    const float mud = static_cast<float>(1.0 / 1.5);
    // Costs are 1 / speed, with the speed's distance from 1 held in sixteenths up to 15/16: 4.0
    // becomes 1.9375, and 0 becomes 1/16, which gives 16. Heights and depths are parts of 96, so
    // depth 48 sinks by 0.5. Among the flags, 1 is set in every case, 2 goes with a stair, 4 with
    // a two-state wall, 32 with a walk-through wall, and 16 with a two-state wall that is not
    // walk-through.
    const Case cases[] = {
        {"plain ground", {kGrass}, 0, 1, 0, 1.0f, 0},
        {"speed 1.5", {kMud}, 0, 1, 0, mud, 0},
        {"speed 4.0 is clamped to 15/16", {kRoad}, 0, 1, 0, static_cast<float>(1.0 / (1.0 + 15.0 / 16.0)), 0},
        {"speed 0", {kTar}, 0, 1, 0, 16.0f, 0},
        {"sink depth 48", {kSwamp}, 0, 1, 0, 1.0f, -0.5f},
        {"a present bridge above wins", {kTar, kBridge}, 0, 1, 0, mud, 0},
        {"the last bridge wins", {kTar, kBridge, kBridge}, 0, 1, 0, mud, 0},
        {"a bridge without art is ignored", {kTar, kGhostBridge}, 0, 1, 0, 16.0f, 0},
        {"ground without art", {kNoArt}, 0, 1, 0, 1.0f, 0},
        {"no ground", {0}, 0, 1, 0, 1.0f, 0},
        {"tile numbers past 999 have no art", {2001}, 0, 1, 0, 1.0f, 0},
        {"plain wall", {kGrass}, kStone, 1, 0, 1.0f, 0},
        {"stair", {kGrass}, kStair, 1 | 2, 1.0f, 1.0f, 0},
        {"low stair", {kGrass}, kLowStair, 1 | 2, 95.0f / 96.0f, 1.0f, 0},
        {"walk-through wall", {kGrass}, kCurtain, 1 | 32, 0, 1.0f, 0},
        {"walk-through stair", {kGrass}, kCurtainStair, 1 | 2 | 32, 1.0f, 1.0f, 0},
        {"door", {kGrass}, kDoor, 1 | 4 | 16, 0, 1.0f, 0},
        {"walk-through two-state wall", {kGrass}, kArch, 1 | 4 | 32, 0, 1.0f, 0},
        {"two-state wall", {kGrass}, kGate, 1 | 4 | 16, 0, 1.0f, 0},
        {"wall without art", {kGrass}, kUnknownWall, 1, 0, 1.0f, 0},
        {"stair height of variant 0", {kGrass}, kVariantStair, 1 | 2, 10.0f / 96.0f, 1.0f, 0},
        {"stair height of variant 2", {kGrass}, Variant(kVariantStair, 2), 1 | 2, 1.0f, 1.0f, 0},
    };
    // One tile per case in a single row. All are set before the first read, because a cell's
    // information is kept once read.
    m_map->Reset({0, 0, static_cast<std::int32_t>(std::size(cases)), 1});
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        m_map->SetLevel(static_cast<std::int32_t>(i), 0, 0, c.ground[0], c.wall, c.ground[1], c.ground[2]);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const TilePosition tile{static_cast<std::int32_t>(i), 0, 0};
        EXPECT_EQ(m_map->GetCellInfo(tile).flags, c.flags);
        EXPECT_EQ(m_map->GetFloorHeight(tile), c.floorHeight);
        EXPECT_EQ(m_map->GetCostFactor(tile), c.costFactor);
        EXPECT_EQ(m_map->GetSinkOffset(tile, true), c.sinkOffset);
        EXPECT_EQ(m_map->GetSinkOffset(tile, false), 0.0f);
        EXPECT_EQ(m_map->GetGroundHeight(tile), c.floorHeight + c.sinkOffset);
    }
}

TEST_F(TileMapTest, SixteenthsKeepSignAndMagnitudeUpToFifteen)
{
    // The fraction is cut toward zero, not rounded: 0.03 * 16 = 0.48 gives 0, and a hair below
    // 1/16 gives 0 too. Beyond 15/16 either way the magnitude is held at 15.
    const std::pair<double, float> cases[] = {
        {0.5, 0.5f},  {-0.5, -0.5f},       {3.0, 15.0f / 16}, {-1.0, -15.0f / 16},
        {0.03, 0.0f}, {-0.0625, -0.0625f}, {0.0, 0.0f},       {1.0 / 16 - 1e-9, 0.0f}};
    for (const auto& [value, decoded] : cases)
        EXPECT_EQ(CellInfo::DecodeSixteenth(CellInfo::EncodeSixteenth(value)), decoded) << value;
    // The sign is bit 0 and the magnitude stands above it: 0.5 is 8 sixteenths, so -0.5 encodes as
    // 17.
    EXPECT_EQ(CellInfo::EncodeSixteenth(-0.5), 8 << 1 | 1);
}

TEST_F(TileMapTest, WalkersClimbStairsAndFallToGroundOrASolidWall)
{
    struct Case
    {
        const char* name;
        std::int32_t x;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> levels; // ground 0, wall 0 from level 0
        std::int32_t z;
        std::int32_t expected;
    };
    // A full stair, 96 of 96, raises a walker standing in it by one level. Otherwise a level holds
    // when it has ground with art or a plain wall of its own, or when the level below has a plain
    // wall or a full stair. Failing that the walker drops until a level holds, ending at 0 in
    // these cases. With grass on level 2, a start at 3 stops at 2; with ground without art there,
    // it goes on to 0.
    const Case cases[] = {
        {"a full stair lifts one level", 0, {{kGrass, kStair}}, 0, 1},
        {"a stair of 95/96 does not", 1, {{kGrass, kLowStair}}, 0, 0},
        {"a walk-through wall below does not hold", 2, {{kGrass, kCurtain}, {0, 0}}, 1, 0},
        {"a walk-through stair of 96 holds", 3, {{kGrass, kCurtainStair}, {0, 0}}, 1, 1},
        {"a low stair below does not hold", 4, {{kGrass, kLowStair}, {0, 0}}, 1, 0},
        {"falling stops on present ground", 5, {{kGrass, 0}, {0, 0}, {kGrass, 0}, {0, 0}}, 3, 2},
        {"ground without art does not hold", 6, {{kGrass, 0}, {0, 0}, {kNoArt, 0}, {0, 0}}, 3, 0},
        {"a plain wall is stood on", 7, {{kGrass, 0}, {0, 0}, {0, kStone}}, 2, 2},
        {"a plain wall below holds", 0, {{kGrass, kStone}, {0, 0}}, 1, 1},
        {"a level without cells above falls to the ground", 1, {}, 5, 0},
    };
    // Each case has a row of its own, so cases that share an x do not touch each other.
    m_map->Reset({0, 0, 8, static_cast<std::int32_t>(std::size(cases))});
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        const std::int32_t y = static_cast<std::int32_t>(i);
        for (std::size_t z = 0; z < c.levels.size(); ++z)
            m_map->SetLevel(c.x, y, static_cast<std::int32_t>(z), c.levels[z].first, c.levels[z].second);
        EXPECT_EQ(m_map->ResolveLevel({c.x, y, c.z}), (TilePosition{c.x, y, c.expected})) << c.name;
    }
}

TEST_F(TileMapTest, CellInformationAboveTheCachedLevelsOrOffTheMapNeverTouchesTheCache)
{
    // A door on the first tile of the second row; a 16-level column at the end of the first row
    // and at the last tile of the map, each with a stair on level 7 and walls above.
    m_map->SetLevel(0, 1, 0, kGrass, kDoor);
    // In a flat store of eight levels per tile, level 8 of (7, 0) would have index 7 * 8 + 8 = 64,
    // the same as level 0 of (0, 1), where the door is; level 8 of (7, 7) would lie past the end.
    for (const TilePosition corner : {TilePosition{7, 0, 0}, TilePosition{7, 7, 0}})
    {
        for (std::int32_t z = 0; z < 16; ++z)
            m_map->SetLevel(corner.x, corner.y, z, kGrass,
                            z == 7    ? kStair
                            : z == 15 ? kCurtain
                            : z >= 8  ? kStone
                                      : 0);
        // Up the stair on level 7 onto the wall of level 8.
        EXPECT_EQ(m_map->ResolveLevel({corner.x, corner.y, 7}), (TilePosition{corner.x, corner.y, 8}));
        EXPECT_EQ(m_map->GetCellInfo({corner.x, corner.y, 8}).flags, 1);
        EXPECT_EQ(m_map->GetCellInfo({corner.x, corner.y, 15}).flags, 1 | 32);
        EXPECT_EQ(m_map->GetCellInfo({corner.x, corner.y, -1}).flags, 1);
        EXPECT_EQ(m_map->GetFloorHeight({corner.x, corner.y, 7}), 1.0f);
    }
    EXPECT_EQ(m_map->GetCellInfo({0, 1, 0}).flags, 1 | 4 | 16);
    EXPECT_EQ(m_map->GetCellInfo({0, 0, 8}).flags, 1);
    // Computing an index from the extreme coordinates would overflow, so the bounds test has to
    // come first.
    for (const TilePosition outside : {TilePosition{8, 0, 0}, TilePosition{-1, 0, 0}, TilePosition{0, 8, 0},
                                       TilePosition{0, -1, 0}, TilePosition{INT32_MIN, INT32_MAX, 0}})
        EXPECT_EQ(m_map->GetCellInfo(outside).flags, 1);
    EXPECT_EQ(m_map->GetCellInfo({0, 1, 0}).flags, 1 | 4 | 16);
}

TEST_F(TileMapTest, CanEnterRefusesOnlyTargetsOffTheBounds)
{
    m_map->SetLevel(6, 3, 0, kGrass, kStair);
    // The odd start value shows that a refused step leaves the output alone.
    TilePosition out{-5, -5, -5};
    EXPECT_FALSE(m_map->CanEnter({7, 3, 0}, 1, 0, out));
    EXPECT_FALSE(m_map->CanEnter({0, 0, 0}, -1, 0, out));
    EXPECT_FALSE(m_map->CanEnter({0, 7, 0}, 0, 1, out));
    EXPECT_FALSE(m_map->CanEnter({INT32_MAX, 0, 0}, 1, 0, out));
    EXPECT_EQ(out, (TilePosition{-5, -5, -5}));
    // The output is the level after resolution: the stair on (6, 3) carries the walker to level 1.
    EXPECT_TRUE(m_map->CanEnter({5, 3, 0}, 1, 0, out));
    EXPECT_EQ(out, (TilePosition{6, 3, 1}));
    // A blocked tile does not matter here: CanEnter checks the bounds and resolves the level, and
    // blocking is a separate question. A step of 0, 0 therefore succeeds everywhere inside.
    m_map->blocked.insert({2, 2, 0});
    for (std::int32_t x = 0; x < 8; ++x)
    {
        for (std::int32_t y = 0; y < 8; ++y)
        {
            EXPECT_TRUE(m_map->CanEnter({x, y, 0}, 0, 0, out));
            EXPECT_TRUE(m_map->Contains(x, y));
        }
    }
    EXPECT_FALSE(m_map->Contains(8, 0));
    EXPECT_FALSE(m_map->Contains(0, -1));
}

// A grid map that states its bounds itself and never allocates cell information.
class StatedBoundsTileMap : public GridTileMap
{
public:
    TileRectangle GetBounds() const override { return bounds; }

    TileRectangle bounds;
};

TEST_F(TileMapTest, StepsStayInsideTheBoundsOfTheLastAllocation)
{
    TilePosition out;
    EXPECT_FALSE(m_map->CanEnter({7, 3, 0}, 1, 0, out));
    // A right edge of 9 is exclusive and makes x = 8 the last column.
    m_map->Reset({0, 0, 9, 8});
    EXPECT_TRUE(m_map->CanEnter({7, 3, 0}, 1, 0, out));
    EXPECT_EQ(out, (TilePosition{8, 3, 0}));
    m_map->Reset({2, 2, 4, 4});
    EXPECT_FALSE(m_map->CanEnter({2, 2, 0}, -1, 0, out));
    EXPECT_FALSE(m_map->CanEnter({3, 3, 0}, 1, 0, out));
    EXPECT_TRUE(m_map->CanEnter({3, 3, 0}, -1, -1, out));
    EXPECT_EQ(out, (TilePosition{2, 2, 0}));

    // Without an allocation the kind is asked at every step.
    auto* stated = GC::New<StatedBoundsTileMap>();
    stated->bounds = {0, 0, 2, 2};
    EXPECT_TRUE(stated->CanEnter({0, 0, 0}, 1, 1, out));
    EXPECT_EQ(out, (TilePosition{1, 1, 0}));
    // Shrinking the field alone turns (1, 1) into a tile outside, with no Reset in between.
    stated->bounds = {0, 0, 1, 1};
    EXPECT_FALSE(stated->CanEnter({0, 0, 0}, 1, 1, out));
}

TEST_F(TileMapTest, TopLevelsLookAboveTheTile)
{
    m_map->SetLevel(1, 1, 0, kGrass);
    m_map->SetLevel(1, 1, 3, 0, kStone);
    // Level 4 exists but has neither ground nor wall, so the expected top stays 3 even when asked
    // from 4; a column with no tiles gives 0.
    m_map->SetLevel(1, 1, 4, 0);
    EXPECT_EQ(m_map->GetTopLevel({1, 1, 4}), 3);
    EXPECT_EQ(m_map->GetTopSolidLevel({1, 1, 0}), 3);
    EXPECT_EQ(m_map->GetTopLevel({2, 2, 2}), 0);
}

TEST_F(TileMapTest, LineTestsEveryTileAfterTheStartUntilOneIsBlocked)
{
    struct Case
    {
        TilePosition from;
        TilePosition to;
        std::vector<TilePosition> asked;
    };
    // The longer axis moves one tile per step and the other follows, rounded to the nearest tile.
    // From (0, 0) to (3, 1) y runs 1/3, 2/3, 1 and gives 0, 1, 1. An exact half rounds away from
    // the start: halfway to (2, 1) is 0.5 and gives 1, halfway to (-2, -1) gives -1. The start is
    // not asked about, so a line to its own tile is clear with no question.
    const Case cases[] = {
        {{0, 0, 0}, {3, 1, 0}, {{1, 0, 0}, {2, 1, 0}, {3, 1, 0}}},
        {{2, 5, 0}, {0, 0, 0}, {{2, 4, 0}, {1, 3, 0}, {1, 2, 0}, {0, 1, 0}, {0, 0, 0}}},
        {{0, 0, 0}, {2, 1, 0}, {{1, 1, 0}, {2, 1, 0}}},
        {{0, 0, 0}, {-2, -1, 0}, {{-1, -1, 0}, {-2, -1, 0}}},
        {{4, 4, 2}, {4, 6, 2}, {{4, 5, 2}, {4, 6, 2}}},
        {{4, 4, 2}, {4, 4, 2}, {}},
    };
    for (const Case& c : cases)
    {
        m_map->asked.clear();
        EXPECT_TRUE(m_map->IsLineClear(c.from, c.to));
        EXPECT_EQ(m_map->asked, c.asked);
    }
    m_map->asked.clear();
    // Tiles on different levels are refused before a single tile is tested.
    EXPECT_FALSE(m_map->IsLineClear({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(m_map->asked.empty());

    m_map->blocked.insert({2, 1, 0});
    EXPECT_FALSE(m_map->IsLineClear({0, 0, 0}, {3, 1, 0}));
    EXPECT_EQ(m_map->asked, (std::vector<TilePosition>{{1, 0, 0}, {2, 1, 0}}));
}

TEST(BlankTileMapTest, HoldsItsRectangleAndBlocksNothing)
{
    BlankTileMap* map = GC::New<BlankTileMap>(TileRectangle{0, 0, 1, 1});
    EXPECT_EQ(map->GetBounds(), (TileRectangle{0, 0, 1, 1}));
    EXPECT_EQ(map->GetId(), -1);
    EXPECT_TRUE(map->Contains(0, 0));
    for (const auto& [x, y] : {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}})
        EXPECT_FALSE(map->Contains(x, y));
    TilePosition out;
    EXPECT_TRUE(map->CanEnter({0, 0, 3}, 0, 0, out));
    EXPECT_EQ(out, (TilePosition{0, 0, 0}));
    EXPECT_FALSE(map->CanEnter({0, 0, 0}, 1, 0, out));
    EXPECT_FALSE(map->IsBlocked({0, 0, 0}, nullptr));
    // The line leaves the 1 x 1 bounds and is still clear, since lines ask only about blocking.
    EXPECT_TRUE(map->IsLineClear({0, 0, 0}, {5, 5, 0}));
    EXPECT_EQ(map->GetDoorState({0, 0, 0}), (DoorState{0.0f, DoorMode::None}));
    EXPECT_EQ(map->GetCostFactor({0, 0, 0}), 1.0f);
    EXPECT_EQ(map->GetGroundHeight({0, 0, 0}), 0.0f);
    EXPECT_EQ(map->GetTopLevel({0, 0, 0}), 0);
    EXPECT_EQ(map->GetGrid(), nullptr);
}

// Counts the tile-changed and door-missing events; fills in a door state when told to.
class TileEvents : public virtual GCObject
{
public:
    void OnTileChanged(TileMap*, SpaceEventArgs& args) { changed.push_back(args.GetRegion()); }
    // Runs inside the lookup that missed the state. Setting it on the sender here lets that same
    // lookup return it.
    void OnDoorStateMissing(CellTileMap* sender, TilePositionEventArgs& args)
    {
        missing.push_back(args.GetPosition());
        if (fill)
            sender->SetDoorState(args.GetPosition(), {0.25f, DoorMode::Standing});
    }

    std::vector<TileRectangle> changed;
    std::vector<TilePosition> missing;
    bool fill = false;
};

TEST_F(TileMapTest, ChangedRectanglesForgetOnlyTheirCellInformation)
{
    TileEvents* events = GC::New<TileEvents>();
    m_map->TileChanged.Subscribe<&TileEvents::OnTileChanged>(events);
    for (std::int32_t x = 0; x < 8; ++x)
        m_map->SetLevel(x, 2, 0, kGrass, kStone);
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(m_map->GetCellInfo({x, 2, 0}).flags, 1);
    // Changed behind the cache's back, then announced for two of the tiles.
    for (std::int32_t x = 0; x < 8; ++x)
        m_map->SetLevel(x, 2, 0, kGrass, kDoor);
    // Edges are exclusive on the right and bottom: 2, 2, 4, 3 covers x 2 and 3 of row 2, and the
    // others keep the old flag 1 although they hold doors now.
    m_map->RaiseTileChanged({2, 2, 4, 3});
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(m_map->GetCellInfo({x, 2, 0}).flags, x >= 2 && x < 4 ? 1 | 4 | 16 : 1) << x;
    // A rectangle reaching past the bounds is clipped to them.
    m_map->RaiseTileChanged({6, -100, 1000, 3});
    EXPECT_EQ(m_map->GetCellInfo({7, 2, 0}).flags, 1 | 4 | 16);
    EXPECT_EQ(m_map->GetCellInfo({1, 2, 0}).flags, 1);
    // Lies wholly below the map, as rows end at 7: no cell is forgotten, but the event is still
    // raised.
    m_map->RaiseTileChanged({-5, 10, 5, 20});
    m_map->RaiseTileChanged({0, 0, 8, 8});
    EXPECT_EQ(m_map->GetCellInfo({1, 2, 0}).flags, 1 | 4 | 16);
    const std::vector<TileRectangle> expected = {
        {2, 2, 4, 3}, {6, -100, 1000, 3}, {-5, 10, 5, 20}, {0, 0, 8, 8}};
    EXPECT_EQ(events->changed, expected);
}

TEST_F(TileMapTest, LevelResolutionFollowsChangedTilesOnceAnnounced)
{
    struct Case
    {
        const char* name;
        std::int32_t x;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> before; // ground 0, wall 0 from level 0
        std::vector<std::pair<std::uint16_t, std::uint16_t>> after;
        std::int32_t z;
        std::int32_t standsBefore;
        std::int32_t standsAfter;
    };
    // Each z is the level asked from. In the first case the stone on level 0 holds the walker at
    // 1; once it is gone, level 1 has nothing to stand on and the answer is 0.
    const Case cases[] = {
        {"a wall below taken away", 0, {{kGrass, kStone}, {0, 0}}, {{kGrass, 0}, {0, 0}}, 1, 1, 0},
        {"a wall below put in", 1, {{kGrass, 0}, {0, 0}}, {{kGrass, kStone}, {0, 0}}, 1, 0, 1},
        {"a wall becomes a stair", 2, {{kGrass, kStone}}, {{kGrass, kStair}}, 0, 0, 1},
        {"ground gains its art", 3, {{kGrass, 0}, {kNoArt, 0}}, {{kGrass, 0}, {kGrass, 0}}, 1, 0, 1},
        {"a stair becomes walk-through", 4, {{kGrass, kStair}}, {{kGrass, kCurtain}}, 0, 1, 0},
    };
    // Writes the levels without announcing them. Before and after have equally many levels in each
    // case, so nothing old remains.
    const auto put =
        [this](std::int32_t x, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& levels)
    {
        for (std::size_t z = 0; z < levels.size(); ++z)
            m_map->SetLevel(x, 4, static_cast<std::int32_t>(z), levels[z].first, levels[z].second);
    };
    for (const Case& c : cases)
    {
        put(c.x, c.before);
        EXPECT_EQ(m_map->ResolveLevel({c.x, 4, c.z}).z, c.standsBefore) << c.name;
    }
    for (const Case& c : cases)
        put(c.x, c.after);
    m_map->RaiseTileChanged({0, 4, 8, 5});
    for (const Case& c : cases)
        EXPECT_EQ(m_map->ResolveLevel({c.x, 4, c.z}).z, c.standsAfter) << c.name;
}

TEST_F(TileMapTest, DoorsMoveInOneSecondUnlessImmediate)
{
    const TilePosition door{3, 3, 0};
    m_map->SetDoorState(door, {1.0f, DoorMode::Opening});
    // Without the immediate flag only the mode changes at first; the value then moves by the
    // seconds passed to Update, 1 being open and 0 closed.
    m_map->ChangeDoorState(door, DoorMode::Closing, false);
    EXPECT_EQ(m_map->GetDoorState(door), (DoorState{1.0f, DoorMode::Closing}));
    for (int step = 0; step < 4; ++step)
        m_map->Update(0.25f);
    EXPECT_EQ(m_map->GetDoorState(door), (DoorState{0.0f, DoorMode::Closing}));
    m_map->Update(0.25f);
    EXPECT_EQ(m_map->GetDoorState(door), (DoorState{0.0f, DoorMode::Closing}));

    m_map->ChangeDoorState(door, DoorMode::Opening, false);
    m_map->Update(0.5f);
    EXPECT_EQ(m_map->GetDoorState(door), (DoorState{0.5f, DoorMode::Opening}));
    m_map->ChangeDoorState(door, DoorMode::Closing, true);
    EXPECT_EQ(m_map->GetDoorState(door), (DoorState{0.0f, DoorMode::Closing}));
    m_map->ChangeDoorState(door, DoorMode::Standing, false);
    EXPECT_EQ(m_map->GetDoorState(door), (DoorState{0.0f, DoorMode::Standing}));
    m_map->Update(1.0f);
    // A standing door is not in motion, so it jumps to 1 even without the immediate flag.
    m_map->ChangeDoorState(door, DoorMode::Opening, false);
    EXPECT_EQ(m_map->GetDoorState(door), (DoorState{1.0f, DoorMode::Opening}));
    m_map->ChangeDoorState(door, DoorMode::None, false);
    EXPECT_TRUE(m_map->GetDoorStates().empty());
}

TEST_F(TileMapTest, AMissingDoorIsAskedForOnceAndMayBeFilledIn)
{
    TileEvents* events = GC::New<TileEvents>();
    m_map->DoorStateMissing.Subscribe<&TileEvents::OnDoorStateMissing>(events);
    EXPECT_EQ(m_map->GetDoorState({1, 2, 0}), (DoorState{0.0f, DoorMode::None}));
    EXPECT_EQ(events->missing, (std::vector<TilePosition>{{1, 2, 0}}));
    // The default returned for an unfilled door is not stored, so a later lookup asks again.
    EXPECT_TRUE(m_map->GetDoorStates().empty());

    // From no state the door jumps to the end of its new mode.
    m_map->ChangeDoorState({1, 2, 0}, DoorMode::Opening, false);
    // The change looked the old state up and so raised the event a second time; with a state
    // stored, the next read raises none.
    EXPECT_EQ(events->missing.size(), 2u);
    EXPECT_EQ(m_map->GetDoorState({1, 2, 0}), (DoorState{1.0f, DoorMode::Opening}));
    EXPECT_EQ(events->missing.size(), 2u);

    events->fill = true;
    EXPECT_EQ(m_map->GetDoorState({4, 4, 1}), (DoorState{0.25f, DoorMode::Standing}));
    EXPECT_EQ(events->missing.size(), 3u);
    // A standing door jumps too.
    m_map->ChangeDoorState({4, 4, 1}, DoorMode::Closing, false);
    EXPECT_EQ(m_map->GetDoorState({4, 4, 1}), (DoorState{0.0f, DoorMode::Closing}));
}

TEST_F(TileMapTest, DoorsFollowTheRefreshOfTheManagerTheMapIsBoundTo)
{
    SpriteManager* first = GC::New<SpriteManager>();
    SpriteManager* second = GC::New<SpriteManager>();
    const TilePosition door{0, 0, 0};
    m_map->SetDoorState(door, {0.0f, DoorMode::Opening});
    m_map->Initialize(first);
    first->Refresh(0.25f);
    EXPECT_EQ(m_map->GetDoorState(door).value, 0.25f);

    // Unbinding has to end the first manager's hold: if it still moved the door, its next refresh
    // would bring the value to 0.5.
    m_map->Uninitialize();
    m_map->Initialize(second);
    first->Refresh(0.25f);
    EXPECT_EQ(m_map->GetDoorState(door).value, 0.25f);
    second->Refresh(0.5f);
    EXPECT_EQ(m_map->GetDoorState(door).value, 0.75f);
}

} // namespace
} // namespace Testing
} // namespace Corvanth
