// Frames of a list box of text items scrolled by one item per frame: one list of 100,000 labels
// beside one of 100, the same size on screen. Each frame sets the scroll bar's value as the user
// would, lays the desktop out (the item panel measures its last screenful and the items in view,
// arranges those and pages out the one that left) and paints the list, ending in glFinish. The
// view runs down and back up, so that every frame brings exactly one new item in. The short list
// keeps its last screenful laid out (its tail), so some of its frames skip laying out the new
// item's text, which every frame of the long list pays. Run under scripts/with-xvfb.sh; times are per frame.

#include "ControlsBenchScreen.h"
#include "core/GC.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/ScrollBar.h"
#include "platform/window/VideoWindow.h"

#include <benchmark/benchmark.h>
#include <string>

namespace Corvanth
{
namespace
{

constexpr int kWidth = 800;
constexpr int kHeight = 700;
constexpr int kFrames = 1000;
// About 23 lines of the list's font: the size of the game's player and mail lists.
constexpr float kListHeight = 300.0f;

// The window, a GUI manager over a copy of the sample data, and the two lists,
// laid out and painted once. The projection stays pushed for the run.
struct Lists
{
    Lists()
    {
        manager = Bench::OpenControlsManager(kWidth, kHeight);
        longList = MakeList(10.0f, 100000);
        shortList = MakeList(360.0f, 100);
        manager->UpdateLayout();
        manager->PushOrthoProjection(false);
        longList->PaintIfVisible(manager->GetPainter());
        shortList->PaintIfVisible(manager->GetPainter());
        Bench::FinishDrawing();
    }

    // One above the other, at the same x.
    ListBox* MakeList(float y, int count)
    {
        auto* list = GC::New<ListBox>(manager->GetDesktop());
        list->CreateParts();
        list->ApplyStyle();
        list->SetPosition(PointF{10.0f, y});
        list->SetWidth(360.0f);
        list->SetHeight(kListHeight);
        for (int index = 0; index < count; ++index)
            list->AddTextItem(u"Player " + ToU16(index) + u" of the realm, level " + ToU16(index % 97));
        return list;
    }

    static std::u16string ToU16(int value)
    {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    }

    static Lists& Shared()
    {
        static Lists lists;
        return lists;
    }

    GuiManager* manager = nullptr;
    ListBox* longList = nullptr;
    ListBox* shortList = nullptr;
};

void ScrollFrames(benchmark::State& state, ListBox* list)
{
    Lists& lists = Lists::Shared();
    Painter* painter = lists.manager->GetPainter();
    ScrollBar* bar = list->GetScrollBar();
    // Whole items within the range, so that each step brings one new item into view.
    const float last = static_cast<float>(static_cast<int>(bar->GetMaximum()));
    float value = bar->GetValue();
    float direction = 1.0f;
    for (auto _ : state)
    {
        if (value + direction > last || value + direction < 0.0f)
            direction = -direction;
        value += direction;
        bar->SetValue(value);
        lists.manager->UpdateLayout();
        list->PaintIfVisible(painter);
        Bench::FinishDrawing();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ScrollListOf100000(benchmark::State& state)
{
    ScrollFrames(state, Lists::Shared().longList);
}

void BM_ScrollListOf100(benchmark::State& state)
{
    ScrollFrames(state, Lists::Shared().shortList);
}

BENCHMARK(BM_ScrollListOf100)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollListOf100000)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
