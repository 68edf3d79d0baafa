#pragma once
// The game map loaded from a 512 x 512 map file, over an art database with grounds and walls of
// every behaviour, made once per process; and bare uint32_t arrays to read beside it.

#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "media/art/ArtDatabase.h"
#include "support/ArtDatabaseFile.h"
#include "support/TempDir.h"
#include "support/map/MapBytes.h"
#include "world/map/Map.h"

#include <cstddef>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth::Bench
{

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
        map = LoadMap("Maps/nm1.map", window);
        // The same with a code on one level in twenty, half of them codes the blocked test reads
        // (a quarter guild halls, which make it read the cell for a viewer).
        using namespace std::string_literals;
        const std::string codes[] = {"sXPZAAAA10"s, "sPS3"s, "G\x01"s, "x\x01"s};
        for (ReferenceCell& cell : window.cells)
            for (ReferenceLevel& level : cell)
                if (random() % 20 == 0)
                    level.code = codes[random() % 4];
        codedMap = LoadMap("Maps/nm2.map", window);
        bare.resize(kRecords);
        for (std::uint32_t& value : bare)
            value = random();
        bareTiles.assign(bare.begin(), bare.begin() + static_cast<std::ptrdiff_t>(kSide) * kSide);
    }

    Map* LoadMap(const std::string& path, const ReferenceWindow& window)
    {
        const std::vector<std::uint8_t> bytes = EncodeMapBytes(window);
        folder.WriteFile(path, std::string(bytes.begin(), bytes.end()));
        auto fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder.Path().string()));
        Map* loaded = GC::New<Map>(nullptr);
        if (!loaded->Load(MakeRef<Path>(fileSystem, path)))
            throw std::runtime_error("the benchmark map " + path + " did not load");
        return loaded;
    }

    TempDir folder;
    std::filesystem::path previous;
    Map* map;
    Map* codedMap;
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
