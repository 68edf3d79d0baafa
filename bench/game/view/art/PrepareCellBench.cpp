// TileArt::PrepareCell over a 32 x 24 block of the sample map around its house (the cells of a
// 1024 x 768 top-down view) with the sample art, its pictures already cached, beside a bare loop
// that reads the same cells' tile words, art entries and top levels in the same run: what
// building the pieces costs on top of reading what they are made of. The window comes from the X
// server (run under Xvfb); collections run outside the timing.

#include "../SampleWindowScene.h"
#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/art/CellArt.h"
#include "game/view/art/TileArt.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "media/art/ArtArchiveManager.h"
#include "media/art/ArtDatabase.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"
#include "support/TempDir.h"
#include "world/map/Map.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kLeft = 87;
constexpr std::int32_t kTop = 91;
constexpr std::int32_t kColumns = 32;
constexpr std::int32_t kRows = 24;

struct Scene : Testing::SampleWindowScene
{
    Scene() : SampleWindowScene(1024, 768)
    {
        view = GC::New<GameControl2DTopDown>(gui->GetDesktop(), sprites,
                                             gui->GetObjectStorage()->Get("Gui/Renderers/Top Down.xml"));
        art = GC::New<TileArt>(view, gui, "2D");
        // Every picture of the block is loaded once here; the runs find them cached.
        PrepareBlock();
    }

    std::int32_t PrepareBlock()
    {
        std::int32_t pieces = 0;
        for (std::int32_t y = kTop; y < kTop + kRows; ++y)
            for (std::int32_t x = kLeft; x < kLeft + kColumns; ++x)
            {
                art->PrepareCell(space, x, y);
                for (CellArt* level : art->GetCellArts())
                    pieces += level->GetGroundCount() + level->GetWallCount();
            }
        return pieces;
    }

    void Collect() { SampleWindowScene::Collect({view, art}); }

    GameControl2DTopDown* view;
    TileArt* art;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_PrepareCellBlock(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.PrepareBlock());
        state.PauseTiming();
        scene.Collect();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

// The reads PrepareCell cannot do without: each level's words, the entries they name and the
// top-level test.
void BM_BareCellReads(benchmark::State& state)
{
    Scene& scene = TheScene();
    TileMap* map = scene.space->GetTileMap();
    for (auto _ : state)
    {
        std::int64_t sum = 0;
        for (std::int32_t y = kTop; y < kTop + kRows; ++y)
            for (std::int32_t x = kLeft; x < kLeft + kColumns; ++x)
                for (std::int32_t z = 0;; ++z)
                {
                    const TilePosition cell{x, y, z};
                    for (std::int32_t i = 0, n = map->GetGroundCount(cell); i < n; ++i)
                        sum += ArtDatabase::GetEntry(1000 + map->GetGround(cell, i).tile).width;
                    for (std::int32_t j = 0, n = map->GetWallCount(cell); j < n; ++j)
                        sum += ArtDatabase::GetEntry(3000 + map->GetWall(cell, j).tile).width;
                    if (map->IsOpenAbove(cell))
                        break;
                }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

BENCHMARK(BM_PrepareCellBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCellReads)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
