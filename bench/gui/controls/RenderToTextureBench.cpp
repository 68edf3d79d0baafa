// Frames of 200 pictures painted through a render-to-texture container (into its texture, then
// the texture onto the window) beside the same 200 pictures in a plain container painted onto
// the window directly. Run under scripts/with-xvfb.sh; times are per frame, each ending in glFinish.

#include "ControlsBenchScreen.h"
#include "DrawCounters.h"
#include "core/GC.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/Picture.h"
#include "gui/controls/RenderToTextureContainer.h"
#include "platform/window/VideoWindow.h"

#include <benchmark/benchmark.h>
#include <string>

namespace Corvanth
{
namespace
{

// 200 children in 20 columns make 10 rows. At a step of 30 their origins run from 0 to 570 across
// and from 0 to 270 down, so every origin lies within the 640 x 480 window.
constexpr int kChildren = 200;
constexpr int kColumns = 20;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// State shared by both benchmarks: two containers on one desktop with the same children, so that
// only the way of painting differs.
struct Scene
{
    Scene()
    {
        manager = Bench::OpenControlsManager(kWidth, kHeight);
        VideoWindow::Instance()->SetFrameDelay(0.0f);
        direct = GC::New<ContainerControl>(manager->GetDesktop());
        direct->SetWidth(static_cast<float>(kWidth));
        direct->SetHeight(static_cast<float>(kHeight));
        textured = GC::New<RenderToTextureContainer>(manager->GetDesktop(), kWidth, kHeight, false);
        Fill(direct);
        Fill(textured);
        // Layout comes before the first paint, and the projection pushed here is not popped, since
        // the timed loops paint without pushing one. Painting both containers once keeps
        // first-paint work out of the timings.
        manager->UpdateLayout();
        manager->PushOrthoProjection(false);
        direct->PaintIfVisible(manager->GetPainter());
        textured->PaintIfVisible(manager->GetPainter());
        Bench::FinishDrawing();
    }

    void Fill(ContainerControl* parent)
    {
        for (int i = 0; i < kChildren; ++i)
        {
            auto* picture = GC::New<Picture>(parent);
            // Odd and even children take different images, so no two pictures in a row share a
            // path.
            picture->SetImagePath(i % 2 ? "Gui/Art/Skin/CheckBox@4x.png"
                                        : "Gui/Art/Skin/RadioBox (checked)@4x.png");
            // Row by row: child 47 is in column 7 of row 2, at (210, 60).
            picture->SetPosition(
                PointF{static_cast<float>(i % kColumns) * 30.0f, static_cast<float>(i / kColumns) * 30.0f});
        }
    }

    static Scene& Shared()
    {
        static Scene scene;
        return scene;
    }

    GuiManager* manager = nullptr;
    ContainerControl* direct = nullptr;
    RenderToTextureContainer* textured = nullptr;
};

void BM_PaintChildrenDirectly(benchmark::State& state)
{
    Scene& scene = Scene::Shared();
    Painter* painter = scene.manager->GetPainter();
    // Made after the shared scene, so that the drawing done while building it comes before the
    // counters exist.
    const Bench::DrawCountersPerFrame counters;
    for (auto _ : state)
    {
        scene.direct->PaintIfVisible(painter);
        Bench::FinishDrawing();
    }
    counters.Report(state);
    // Counts pictures, not frames: ten frames report 2,000 items.
    state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_PaintChildrenThroughTexture(benchmark::State& state)
{
    Scene& scene = Scene::Shared();
    Painter* painter = scene.manager->GetPainter();
    // Same order as in the direct benchmark, so the two sets of counters can be compared.
    const Bench::DrawCountersPerFrame counters;
    for (auto _ : state)
    {
        scene.textured->PaintIfVisible(painter);
        Bench::FinishDrawing();
    }
    counters.Report(state);
    state.SetItemsProcessed(state.iterations() * kChildren);
}

BENCHMARK(BM_PaintChildrenDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintChildrenThroughTexture)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
