// The map patcher's work for a whole map: all 1,024 sector patches written into the loaded map
// and the one save of the 512 x 512 map that follows, beside a bare write, flush and rename of
// the same file bytes in the same folder.
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/TempDir.h"
#include "support/map/MapBytes.h"
#include "support/map/SampleMap.h"
#include "world/map/Map.h"
#include "world/map/MapFile.h"
#include "world/map/MapSector.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{

using namespace Corvanth;
using namespace Corvanth::Testing;

struct PatchFixture
{
    PatchFixture() : fileSystem(MakeRef<VirtualFileSystem>())
    {
        const ReferenceWindow map = MakeSampleMap();
        bytes = EncodeMapBytes(map);
        folder = std::make_unique<TempDir>();
        folder->WriteFile("Maps/nm1.map", std::string(bytes.begin(), bytes.end()));
        fileSystem->Mount(MakeRef<NativeFileSystem>(folder->Path().string()));
        patches = EncodeAllSectorPatches(map);
    }

    std::vector<std::uint8_t> bytes;
    std::unique_ptr<TempDir> folder;
    RefPtr<VirtualFileSystem> fileSystem;
    std::vector<std::vector<std::uint8_t>> patches;
};

PatchFixture& Fixture()
{
    static PatchFixture fixture;
    return fixture;
}

void BM_PatchWholeMapAndSave(benchmark::State& state)
{
    PatchFixture& fixture = Fixture();
    MapGrid grid;
    Map::LoadNMMap(grid, *fixture.fileSystem, "Maps/nm1.map");
    for (auto _ : state)
    {
        for (int sector = 0; sector < MapSector::kCount; ++sector)
        {
            const std::vector<std::uint8_t>& patch = fixture.patches[static_cast<std::size_t>(sector)];
            benchmark::DoNotOptimize(MapFile::DecodeSector(
                grid, patch.data(), patch.size(), MapSector::GetLeft(sector), MapSector::GetTop(sector)));
        }
        // What Map::Save runs for its source.
        Map::SaveNMMap(grid, *fixture.fileSystem, "Maps/nm1.map");
    }
}
BENCHMARK(BM_PatchWholeMapAndSave)->Unit(benchmark::kMillisecond);

// The floor: the same bytes written to a temporary file, flushed to disk and renamed over the map,
// as the atomic save does.
void BM_BareWriteFlushRename(benchmark::State& state)
{
    PatchFixture& fixture = Fixture();
    const std::filesystem::path target = fixture.folder->Path() / "Maps/nm1.map";
    const std::filesystem::path temporary = fixture.folder->Path() / "Maps/nm1.map.~bare";
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (file == nullptr)
        {
            state.SkipWithError("cannot open the temporary file");
            break;
        }
        const bool written = std::fwrite(fixture.bytes.data(), 1, fixture.bytes.size(), file) == fixture.bytes.size();
        const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        const bool closed = std::fclose(file) == 0;
        if (!written || !flushed || !closed || std::rename(temporary.c_str(), target.c_str()) != 0)
        {
            state.SkipWithError("cannot write the file");
            break;
        }
    }
}
BENCHMARK(BM_BareWriteFlushRename)->Unit(benchmark::kMillisecond);

} // namespace
