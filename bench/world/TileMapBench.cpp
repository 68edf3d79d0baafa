// Cell information of every tile and level of a loaded 512 x 512 map with a warm cache, beside a
// bare read of a uint32_t array of the cache's size in the same order; and one invalidated 16 x 16
// rectangle asked again, beside a cold fill of the whole cache.
#include "core/GC.h"
#include "media/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/GridTileMap.h"
#include "support/TempDir.h"
#include "support/map/MapBytes.h"
#include "world/MapFile.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;

constexpr std::int32_t kSide = 512;
constexpr std::size_t kRecords = static_cast<std::size_t>(kSide) * kSide * TileMap::kCachedLevels;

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
        map = GC::New<GridTileMap>();
        map->Reset({0, 0, kSide, kSide});
        MapFile::DecodeCells(*map->GetGrid(), 0, bytes.data(), bytes.size(), kSide, kSide, 0, 0);
        map->AllocateCellInfo();
        bare.resize(kRecords);
        for (std::uint32_t& value : bare)
            value = random();
    }

    TempDir folder;
    std::filesystem::path previous;
    GridTileMap* map;
    std::vector<std::uint32_t> bare;
};

TileMapFixture& Fixture()
{
    static TileMapFixture fixture;
    return fixture;
}

std::uint32_t AskRectangle(GridTileMap& map, std::int32_t left, std::int32_t top, std::int32_t right,
                           std::int32_t bottom)
{
    std::uint32_t sum = 0;
    for (std::int32_t y = top; y < bottom; ++y)
        for (std::int32_t x = left; x < right; ++x)
            for (std::int32_t z = 0; z < TileMap::kCachedLevels; ++z)
                sum += map.GetCellInfo({x, y, z}).flags;
    return sum;
}

void BM_GetCellInfoWarm(benchmark::State& state)
{
    GridTileMap& map = *Fixture().map;
    AskRectangle(map, 0, 0, kSide, kSide);
    for (auto _ : state)
        benchmark::DoNotOptimize(AskRectangle(map, 0, 0, kSide, kSide));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}

// Scalar, as the queries are: a vectorised sum would measure the vector unit, not a read.
__attribute__((optimize("no-tree-vectorize"))) std::uint32_t SumBare(const std::vector<std::uint32_t>& values)
{
    std::uint32_t sum = 0;
    for (std::uint32_t value : values)
        sum += value & 0xFF;
    return sum;
}

void BM_BareArrayRead(benchmark::State& state)
{
    const std::vector<std::uint32_t>& values = Fixture().bare;
    for (auto _ : state)
        benchmark::DoNotOptimize(SumBare(values));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}

void BM_InvalidateRectangleAndAskAgain(benchmark::State& state)
{
    GridTileMap& map = *Fixture().map;
    AskRectangle(map, 0, 0, kSide, kSide);
    std::int32_t sector = 0;
    for (auto _ : state)
    {
        const std::int32_t left = (sector % 32) * 16;
        const std::int32_t top = (sector / 32 % 32) * 16;
        map.RaiseTileChanged({left, top, left + 16, top + 16});
        benchmark::DoNotOptimize(AskRectangle(map, left, top, left + 16, top + 16));
        ++sector;
    }
}

void BM_ColdFill(benchmark::State& state)
{
    GridTileMap& map = *Fixture().map;
    for (auto _ : state)
    {
        map.AllocateCellInfo();
        benchmark::DoNotOptimize(AskRectangle(map, 0, 0, kSide, kSide));
    }
}

BENCHMARK(BM_GetCellInfoWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareArrayRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvalidateRectangleAndAskAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColdFill)->Unit(benchmark::kMillisecond);

} // namespace
