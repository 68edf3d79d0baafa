// One idle GUI frame (RunFrame: poll, update, layout check, paint, cursor, present) of a desktop
// with 10 windows and 3,000 elements, beside the same frame of an empty desktop, in a real window
// over the sample GUI data. Run under scripts/with-xvfb.sh; the CPU column is the calling thread's time.

#include "DrawCounters.h"
#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/ContainerControl.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr int kWindows = 10;
constexpr int kPanelsPerWindow = 10;
constexpr int kPanels = kWindows * kPanelsPerWindow;
constexpr int kLeaves = 3000 - 1 - kWindows - kPanels;

struct Screen
{
    Screen()
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        SdlDriver::Initialize();
        window = VideoWindow::Instance();
        window->Initialize(1024, 768, 32);
        // Frames as fast as they come: the frame-rate limit would only measure sleeping.
        window->SetFrameDelay(0.0f);
        const auto files = MakeRef<VirtualFileSystem>();
        files->Mount(MakeRef<NativeFileSystem>(std::string(VELMOR_SOURCE_DIR) + "/data"));
        files->SetAlias("icons:", "Gui/Art/Icons/Small/");
        files->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        manager = GC::New<GuiManager>(files, window, 1.0f, nullptr, nullptr, nullptr, false);
        empty = manager->GetDesktop();
        manager->CreateDesktop();
        full = manager->GetDesktop();
        Fill(full);
        // Past the fade-in, so that neither frame draws the fade overlay.
        while (manager->GetFadeLevel() < 1.0f)
            manager->RunFrame();
    }

    static void Fill(Desktop* desktop)
    {
        std::vector<ContainerControl*> panels;
        for (int w = 0; w < kWindows; ++w)
        {
            auto* window = Add<ContainerControl>(desktop, 60.0f * float(w), 40.0f * float(w));
            window->SetPadding(Thickness{20, 4, 4, 4});
            for (int p = 0; p < kPanelsPerWindow; ++p)
            {
                auto* panel = Add<ContainerControl>(window, 70.0f * float(p % 5), 120.0f * float(p / 5));
                panel->SetPadding(Thickness{2, 2, 2, 2});
                panels.push_back(panel);
            }
        }
        std::vector<int> perPanel(kPanels, 0);
        for (int i = 0; i < kLeaves; ++i)
        {
            const int p = i % kPanels;
            const int slot = perPanel[p]++;
            auto* leaf = Add<Control>(panels[p], 12.0f * float(slot % 5), 11.0f * float(slot / 5));
            leaf->SetSize(SizeF{12.0f, 11.0f});
        }
    }
    template <typename T>
    static T* Add(Element* parent, float x, float y)
    {
        T* node = GC::New<T>();
        Element::AddChild(parent, node);
        node->SetPosition(PointF{x, y});
        return node;
    }

    static Screen& Get()
    {
        static Screen screen;
        return screen;
    }

    VideoWindow* window = nullptr;
    GuiManager* manager = nullptr;
    Desktop* empty = nullptr;
    Desktop* full = nullptr;
};

void RunIdleFrames(benchmark::State& state, Desktop* desktop)
{
    Screen& screen = Screen::Get();
    screen.manager->AttachDesktop(desktop);
    // The first frame of a desktop lays it out; the measured ones find it valid.
    screen.manager->RunFrame();
    const Bench::DrawCountersPerFrame counters;
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.manager->RunFrame());
    counters.Report(state);
}

void BM_IdleFrameEmptyDesktop(benchmark::State& state)
{
    RunIdleFrames(state, Screen::Get().empty);
}

void BM_IdleFrame3000Elements(benchmark::State& state)
{
    RunIdleFrames(state, Screen::Get().full);
}

BENCHMARK(BM_IdleFrameEmptyDesktop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame3000Elements)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
