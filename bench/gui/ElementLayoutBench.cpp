// Layout of a 3,000-element tree (a desktop, 10 windows, 100 panels, 2,889 leaf controls placed
// on a canvas): the first full measure and arrange of a new tree, beside the pass that follows a
// change of one leaf's width, which the caches should confine to that leaf's chain. The changed
// leaf sits at its panel's right edge, so the panel and its window grow with it.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "gui/ContainerControl.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kWindows = 10;
constexpr int kPanelsPerWindow = 10;
constexpr int kPanels = kWindows * kPanelsPerWindow;
constexpr int kLeaves = 3000 - 1 - kWindows - kPanels;
constexpr int kChangedPanel = 59;

struct Tree
{
    Tree()
    {
        manager = GC::New<GuiManager>(RectI{0, 1600, 0, 1200}, 2.0f);
        root = GC::New<Desktop>(manager);
        root->SetStretch(true);
        std::vector<ContainerControl*> panels;
        for (int w = 0; w < kWindows; ++w)
        {
            auto* window =
                Add<ContainerControl>(root, 40.0f * static_cast<float>(w), 30.0f * static_cast<float>(w));
            window->SetPadding(Thickness{20, 4, 4, 4});
            for (int p = 0; p < kPanelsPerWindow; ++p)
            {
                auto* panel = Add<ContainerControl>(window, 70.0f * static_cast<float>(p % 5),
                                                    120.0f * static_cast<float>(p / 5));
                panel->SetPadding(Thickness{2, 2, 2, 2});
                panels.push_back(panel);
            }
        }
        std::vector<int> perPanel(kPanels, 0);
        for (int i = 0; i < kLeaves; ++i)
        {
            const int p = i % kPanels;
            const int slot = perPanel[p]++;
            auto* leaf = Add<Control>(panels[p], 12.0f * static_cast<float>(slot % 5),
                                      11.0f * static_cast<float>(slot / 5));
            leaf->SetSize(SizeF{12.0f + static_cast<float>(slot % 3), 11.0f});
            leaf->SetMargin(Thickness{1, 1, 1, 1});
            if (p == kChangedPanel && slot % 5 == 4)
                changedLeaf = leaf;
        }
    }
    template <typename T>
    T* Add(Element* parent, float x, float y)
    {
        T* node = GC::New<T>();
        Element::AddChild(parent, node);
        node->SetPosition(PointF{x, y});
        return node;
    }
    void Pass()
    {
        root->Measure(SizeF{800, 600});
        root->Arrange(RectF{0, 800, 0, 600});
    }

    GuiManager* manager = nullptr;
    Desktop* root = nullptr;
    Control* changedLeaf = nullptr;
};

void Collect()
{
    GC::RequestPause(false);
    TaskQueue::AddSharedQueuesAsRoots();
    GC::Collect();
}

void BM_FirstFullPass(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Collect();
        Tree tree;
        state.ResumeTiming();
        tree.Pass();
        benchmark::DoNotOptimize(tree.root->GetDesiredSize());
    }
    Collect();
}

void BM_RelayoutAfterLeafWidth(benchmark::State& state)
{
    Collect();
    Tree tree;
    tree.Pass();
    float width = 40.0f;
    for (auto _ : state)
    {
        width = width == 40.0f ? 41.0f : 40.0f;
        tree.changedLeaf->SetWidth(width);
        tree.Pass();
        benchmark::DoNotOptimize(tree.root->GetDesiredSize());
    }
}

BENCHMARK(BM_FirstFullPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayoutAfterLeafWidth)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
