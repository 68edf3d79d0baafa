// Load and save of a full 512 x 512 map (about 2 entries per cell, 5 % coded levels), beside a
// copy of the file's bytes and a bare walk of every slot's entry chain, and the decoding of all
// 1,024 sector patches of the same map.
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/TempDir.h"
#include "support/map/MapBytes.h"
#include "world/map/Map.h"
#include "world/map/MapFile.h"
#include "world/map/MapSector.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <random>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;

struct MapFixture
{
    MapFixture() : fileSystem(MakeRef<VirtualFileSystem>())
    {
        std::mt19937 random(9);
        ReferenceWindow map(512, 512);
        std::size_t levels = 0;
        std::size_t coded = 0;
        for (ReferenceCell& cell : map.cells)
        {
            // Three levels: the slot, an entry for the upper floor, an entry for the roof.
            cell.resize(3);
            for (std::size_t z = 0; z < cell.size(); ++z)
            {
                cell[z].ground[0] = static_cast<std::uint16_t>(1 + random() % 999);
                if (random() % 100 < 5)
                {
                    cell[z].code = "sPS" + std::to_string(random() % 1000);
                    ++coded;
                }
                else if (random() % 4 == 0)
                    cell[z].wall[0] = static_cast<std::uint16_t>(1 + random() % 400);
                ++levels;
            }
        }
        bytes = EncodeMapBytes(map);
        folder = std::make_unique<TempDir>();
        folder->WriteFile("Maps/nm1.map", std::string(bytes.begin(), bytes.end()));
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder->Path().string()));
        patches = EncodeAllSectorPatches(map);
        codedShare = static_cast<double>(coded) / static_cast<double>(levels);
    }

    std::vector<std::uint8_t> bytes;
    std::unique_ptr<TempDir> folder;
    RefPtr<VirtualFileSystem> fileSystem;
    std::vector<std::vector<std::uint8_t>> patches;
    double codedShare = 0;
};

MapFixture& Fixture()
{
    static MapFixture fixture;
    return fixture;
}

void Describe(benchmark::State& state)
{
    const MapFixture& fixture = Fixture();
    state.counters["entries/cell"] =
        static_cast<double>(fixture.bytes.size() - 512 * 512 * 8) / 24.0 / (512.0 * 512.0);
    state.counters["coded"] = fixture.codedShare;
}

void BM_LoadNMMap(benchmark::State& state)
{
    MapFixture& fixture = Fixture();
    // Into a grid that held a map before, as when the client changes maps: the grid's first
    // records cost a page fault per 4 KiB that later loads do not pay.
    MapGrid grid;
    Map::LoadNMMap(grid, *fixture.fileSystem, "Maps/nm1.map");
    for (auto _ : state)
    {
        Map::LoadNMMap(grid, *fixture.fileSystem, "Maps/nm1.map");
        benchmark::DoNotOptimize(grid.GetHead(511, 511));
    }
    Describe(state);
}
BENCHMARK(BM_LoadNMMap)->Unit(benchmark::kMillisecond);

void BM_SaveNMMap(benchmark::State& state)
{
    MapFixture& fixture = Fixture();
    MapGrid grid;
    Map::LoadNMMap(grid, *fixture.fileSystem, "Maps/nm1.map");
    for (auto _ : state)
        Map::SaveNMMap(grid, *fixture.fileSystem, "Maps/nm2.map");
    Describe(state);
}
BENCHMARK(BM_SaveNMMap)->Unit(benchmark::kMillisecond);

// The same map encoded to memory only, without the file write and its flush to disk.
void BM_EncodeMapCells(benchmark::State& state)
{
    MapFixture& fixture = Fixture();
    MapGrid grid;
    Map::LoadNMMap(grid, *fixture.fileSystem, "Maps/nm1.map");
    for (auto _ : state)
        benchmark::DoNotOptimize(MapFile::EncodeCells(0, nullptr, grid, 512, 512, 0, 0));
}
BENCHMARK(BM_EncodeMapCells)->Unit(benchmark::kMillisecond);

void BM_MemcpyFileBytes(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = Fixture().bytes;
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFileBytes)->Unit(benchmark::kMillisecond);

// Follows every slot's entry chain and touches each entry, building no levels.
void BM_BareChainWalk(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = Fixture().bytes;
    const std::uint8_t* data = bytes.data();
    auto load32 = [data](std::size_t at)
    {
        std::uint32_t value;
        std::memcpy(&value, data + at, 4);
        return value & 0x0FFFFFFF;
    };
    for (auto _ : state)
    {
        std::uint64_t sum = 0;
        for (std::size_t slot = 0; slot < 512 * 512; ++slot)
        {
            int count = 0;
            for (std::uint32_t at = load32(slot * 8); at >= 512 * 512 * 8 && count < 8;
                 at = load32(at), ++count)
                sum += data[at + 22];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareChainWalk)->Unit(benchmark::kMillisecond);

void BM_DecodeAllSectorPatches(benchmark::State& state)
{
    MapFixture& fixture = Fixture();
    MapGrid grid;
    auto decodeAll = [&fixture, &grid]
    {
        grid.Reset(0, 0, 512, 512);
        for (int sector = 0; sector < MapSector::kCount; ++sector)
        {
            const std::vector<std::uint8_t>& patch = fixture.patches[static_cast<std::size_t>(sector)];
            benchmark::DoNotOptimize(MapFile::DecodeSector(
                grid, patch.data(), patch.size(), MapSector::GetLeft(sector), MapSector::GetTop(sector)));
        }
    };
    // A grid that held the map before, as for the load.
    decodeAll();
    for (auto _ : state)
        decodeAll();
    std::uint64_t bytes = 0;
    for (const std::vector<std::uint8_t>& patch : fixture.patches)
        bytes += patch.size();
    state.counters["patch_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_DecodeAllSectorPatches)->Unit(benchmark::kMillisecond);

} // namespace
