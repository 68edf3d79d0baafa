#pragma once
// The loaded 512 x 512 map of the world benchmarks, over an art database with grounds and walls of
// every behaviour, made once per process; and bare uint32_t arrays to read beside it.

#include "core/GC.h"
#include "media/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/GridTileMap.h"
#include "support/TempDir.h"
#include "support/map/MapBytes.h"
#include "world/MapFile.h"

#include <cstddef>
#include <filesystem>
#include <random>
#include <vector>

namespace Corvanth::Bench
{

using namespace Corvanth::Testing;

constexpr std::int32_t kSide = 512;
constexpr std::size_t kRecords = static_cast<std::size_t>(kSide) * kSide * TileMap::kCachedLevels;

// A grid tile map that answers the blocked test as the game map does for levels without codes
// that depend on the viewer: levels outside 0 to 7 are blocked, tiles outside the map free; a wall
// blocks unless it is a stair or walk-through, a door unless it is opening.
class BenchTileMap : public GridTileMap
{
public:
    bool IsBlocked(const TilePosition& p, Sprite*) override
    {
        if (p.z < 0 || p.z > 7)
            return true;
        if (!Contains(p.x, p.y))
            return false;
        const MapCellLevel* level = GetGrid()->GetLevel(p.x, p.y, p.z);
        if (level == nullptr || (level->wall[0] & MapCellLevel::kTileMask) == 0)
            return false;
        const CellInfo info = GetCellInfo(p);
        if (info.Has(CellInfo::kTwoStateWall) && info.Has(CellInfo::kPassableWhileOpen))
            return GetDoorState(p).mode != DoorMode::Opening;
        return !info.Has(CellInfo::kWalkThrough) && !info.Has(CellInfo::kHasFloorHeight);
    }
};

struct TileMapFixture
{
    TileMapFixture()
    {
        // Grounds 1-999 and walls 1-400 with art; some grounds slow, sinking or bridges, some
        // walls stairs, doors or walk-through.
        std::mt19937 random(11);
        std::string rows;
        const char* groundBehaviors[] = {R"('ground-speed', '{"speed": 1.5}')",
                                         R"('ground-sink-depth', '{"depth": 24}')", "'ground-bridge', NULL"};
        const char* wallBehaviors[] = {R"('wall-stair', '{"b": 0, "t": 48}')", "'wall-2state-door', NULL",
                                       "'wall-walk-through', NULL"};
        for (int id = 1; id <= 999; ++id)
        {
            for (int base : {1000, 3000})
            {
                if (base == 3000 && id > 400)
                    continue;
                const std::string fixed = std::to_string(base + id);
                rows += "INSERT INTO entries VALUES (" + fixed + ", " + fixed + ", NULL);";
                rows += "INSERT INTO entry_files VALUES (" + fixed + ", 't.pc1', 32, 32);";
                if (random() % 4 == 0)
                    rows += "INSERT INTO entry_special_behaviors VALUES (" + fixed + ", " +
                            (base == 1000 ? groundBehaviors : wallBehaviors)[random() % 3] + ", NULL);";
            }
        }
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path());
        WriteArtDatabase(folder / "Data/Art.frc", rows);
        ArtDatabase::Load();
        std::filesystem::current_path(previous);

        // Three levels a cell, as the map benchmark's map: ground everywhere, a wall on a quarter
        // of the levels, a second ground on some.
        ReferenceWindow window(kSide, kSide);
        for (ReferenceCell& cell : window.cells)
        {
            cell.resize(3);
            for (ReferenceLevel& level : cell)
            {
                level.ground[0] = static_cast<std::uint16_t>(1 + random() % 999);
                if (random() % 8 == 0)
                    level.ground[1] = static_cast<std::uint16_t>(1 + random() % 999);
                if (random() % 4 == 0)
                    level.wall[0] = static_cast<std::uint16_t>(1 + random() % 400);
            }
        }
        const std::vector<std::uint8_t> bytes = EncodeMapBytes(window);
        map = GC::New<BenchTileMap>();
        map->Reset({0, 0, kSide, kSide});
        MapFile::DecodeCells(*map->GetGrid(), 0, bytes.data(), bytes.size(), kSide, kSide, 0, 0);
        map->AllocateCellInfo();
        bare.resize(kRecords);
        for (std::uint32_t& value : bare)
            value = random();
        bareTiles.assign(bare.begin(), bare.begin() + static_cast<std::ptrdiff_t>(kSide) * kSide);
    }

    TempDir folder;
    std::filesystem::path previous;
    BenchTileMap* map;
    // One value per cached record, and one per tile.
    std::vector<std::uint32_t> bare;
    std::vector<std::uint32_t> bareTiles;
};

inline TileMapFixture& Fixture()
{
    static TileMapFixture fixture;
    return fixture;
}

} // namespace Corvanth::Bench
