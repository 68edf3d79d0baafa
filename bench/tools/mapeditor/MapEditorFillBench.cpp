// The map editor's fill of a whole blank 512 x 512 level (262,144 undoable cell writes in one
// step), then Undo and Redo of that step, beside the same three writes of every cell (the word,
// the empty cell, the word again) with MapGrid::SetLevel in a bare loop, in the same run. The editor runs in its own window on the real video window
// (run under scripts/with-xvfb.sh). Goal: at most 10x the bare loop, and under a second.

#include "ControlsBenchScreen.h"
#include "core/UndoHistory.h"
#include "gui/Desktop.h"
#include "gui/controls/RegisterGuiElements.h"
#include "game/view/frame/GameControlElement.h"
#include "tools/art/Art.h"
#include "tools/art/ArtPalette.h"
#include "tools/mapeditor/MapEditorForm.h"
#include "world/map/Map.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kSide = 512;
// Ground art 1005, variant 2.
constexpr std::uint16_t kWord = 0x4005;

MapEditorForm* Editor()
{
    static MapEditorForm* editor = []
    {
        GuiManager* manager = Bench::OpenControlsManager(1024, 768);
        RegisterGuiElements();
        RegisterGameControlElement();
        const ElementKeyMap keys = Element::FromFile(MapEditorForm::kLayoutPath, manager->GetDesktop());
        Form* form = nullptr;
        auto* made = GC::New<MapEditorForm>(keys, form);
        made->GetGroundPalette()->GetPreview()->SetArt(1005, 2);
        made->SetLayer(MapEditorForm::kGround1);
        made->SetTool(MapEditorForm::kFill);
        return made;
    }();
    return editor;
}

void BM_EditorFillUndoRedo(benchmark::State& state)
{
    MapEditorForm* editor = Editor();
    for (auto _ : state)
    {
        state.PauseTiming();
        editor->NewMap();
        state.ResumeTiming();
        editor->SetHover(true, TilePosition{100, 100, 0});
        editor->StartStroke(MapEditorForm::kPainting);
        editor->FloodFill(TilePosition{100, 100, 0});
        editor->FinishStroke();
        editor->GetUndoHistory()->Undo();
        editor->GetUndoHistory()->Redo();
        benchmark::DoNotOptimize(editor->GetGrid()->GetLevel(kSide - 1, kSide - 1, 0));
    }
    if (editor->ReadCell(kSide - 1, kSide - 1, 0).ground[0] != kWord)
        state.SkipWithError("The fill did not reach the far corner.");
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_EditorFillUndoRedo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridSetLevel(benchmark::State& state)
{
    MapGrid grid;
    MapCellLevel painted;
    painted.ground[0] = kWord;
    MapCellLevel empty;
    for (auto _ : state)
    {
        state.PauseTiming();
        grid.Reset(0, 0, kSide, kSide);
        state.ResumeTiming();
        for (const MapCellLevel* cell : {&painted, &empty, &painted})
            for (std::int32_t x = 0; x < kSide; ++x)
                for (std::int32_t y = 0; y < kSide; ++y)
                    grid.SetLevel(*cell, x, y, 0);
        benchmark::DoNotOptimize(grid.GetLevel(kSide - 1, kSide - 1, 0));
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GridSetLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Corvanth
