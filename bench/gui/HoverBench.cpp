// Pointer motion over a tree of depth 12 with 2,000 elements: two spines of 11 nested windows,
// each level holding 90 leaves around the next window. The pointer alternates between the
// innermost windows of the two spines, so every event changes the whole hover chain (11 leave and
// 11 enter calls). Beside it: the two hit tests of that tree that each motion event needs (the
// hover target and the wheel target).

#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "platform/input/InputEventArgs.h"

#include <benchmark/benchmark.h>

namespace Corvanth
{
namespace
{

constexpr int kLevels = 11;
constexpr int kLeavesPerLevel = 90;
constexpr int kEvents = 100000;
// Inside both innermost windows and inside every window on the way.
constexpr float kPointerY = 200.0f;
constexpr float kSpineX[2] = {150.0f, 750.0f};

struct Tree
{
    Tree()
    {
        manager = GC::New<GuiManager>(RectI{0, 1200, 0, 800}, 1.0f);
        desktop = GC::New<Desktop>(manager);
        desktop->SetClientRectangle(RectF{0.0f, 1200.0f, 0.0f, 800.0f});
        manager->AttachDesktop(desktop);
        for (int spine = 0; spine < 2; ++spine)
        {
            Element* parent = desktop;
            float width = 580.0f;
            float height = 780.0f;
            for (int level = 0; level < kLevels; ++level)
            {
                auto* window = GC::New<ContainerControl>();
                window->SetSize(SizeF{width, height});
                window->SetPosition(PointF{level == 0 ? 600.0f * float(spine) : 10.0f, 10.0f});
                // The window in the middle of its siblings: a hit test walks past the half of
                // them that lies in front of it.
                for (int leaf = 0; leaf < kLeavesPerLevel; ++leaf)
                {
                    if (leaf == kLeavesPerLevel / 2)
                        Element::AddChild(parent, window);
                    auto* control = GC::New<Control>();
                    control->SetSize(SizeF{4.0f, 4.0f});
                    control->SetPosition(
                        PointF{4.0f * float(leaf % 10), height - 50.0f + 4.0f * float(leaf / 10)});
                    Element::AddChild(parent, control);
                }
                parent = window;
                width -= 20.0f;
                height -= 60.0f;
            }
        }
        manager->UpdateLayout();
    }

    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
};

Tree& GetTree()
{
    static Tree tree;
    return tree;
}

void BM_MotionEventsChangingTheHoverChain(benchmark::State& state)
{
    Tree& tree = GetTree();
    Element* hovered[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        MouseMotionEventArgs args(kSpineX[i], kPointerY, 0, 0.0f, 0.0f);
        tree.manager->OnInputMouseMove(args);
        hovered[i] = tree.manager->GetHoveredElement();
    }
    if (hovered[0] == hovered[1] || hovered[0]->GetDepth() != 12 || hovered[1]->GetDepth() != 12)
        state.SkipWithError("the pointer does not reach two innermost windows");
    for (auto _ : state)
    {
        for (int i = 0; i < kEvents; ++i)
        {
            MouseMotionEventArgs args(kSpineX[i & 1], kPointerY, 0, 0.0f, 0.0f);
            tree.manager->OnInputMouseMove(args);
        }
        benchmark::DoNotOptimize(tree.manager->GetHoveredElement());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_TwoBareHitTests(benchmark::State& state)
{
    Tree& tree = GetTree();
    for (auto _ : state)
    {
        for (int i = 0; i < kEvents; ++i)
        {
            const PointI point{static_cast<std::int32_t>(kSpineX[i & 1]),
                               static_cast<std::int32_t>(kPointerY)};
            benchmark::DoNotOptimize(tree.desktop->HitTest(point, 0x80000001u, 0));
            benchmark::DoNotOptimize(tree.desktop->HitTest(point, 0x80000001u, 1));
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK(BM_MotionEventsChangingTheHoverChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoBareHitTests)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Corvanth
