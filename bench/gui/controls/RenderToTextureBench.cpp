// Frames of 200 pictures painted through a render-to-texture container (into its texture, then
// the texture onto the window) beside the same 200 pictures in a plain container painted onto
// the window directly. Run under xvfb-run; times are per frame, each ending in glFinish.

#include "core/GC.h"
#include "data/NativeFileSystem.h"
#include "data/VirtualFileSystem.h"
#include "gui/ContainerControl.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/Picture.h"
#include "gui/controls/RenderToTextureContainer.h"
#include "platform/SdlDriver.h"
#include "platform/VideoWindow.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace Corvanth
{
namespace
{

constexpr int kChildren = 200;
constexpr int kColumns = 20;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

void Finish()
{
    static const auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    finish();
}

struct Scene
{
    Scene()
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("ALSOFT_DRIVERS", "null", 0);
        SdlDriver::Initialize();
        window = VideoWindow::Instance();
        // Another benchmark of this program may have opened the window already.
        if (!window->IsInitialized())
            window->Initialize(kWidth, kHeight, 32);
        window->SetFrameDelay(0.0f);
        RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<NativeFileSystem>(std::string(VELMOR_SOURCE_DIR) + "/data"));
        fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
        direct = GC::New<ContainerControl>(manager->GetDesktop());
        direct->SetWidth(static_cast<float>(kWidth));
        direct->SetHeight(static_cast<float>(kHeight));
        textured = GC::New<RenderToTextureContainer>(manager->GetDesktop(), kWidth, kHeight, false);
        Fill(direct);
        Fill(textured);
        manager->UpdateLayout();
        manager->PushOrthoProjection(false);
        direct->PaintIfVisible(manager->GetPainter());
        textured->PaintIfVisible(manager->GetPainter());
        Finish();
    }

    void Fill(ContainerControl* parent)
    {
        for (int i = 0; i < kChildren; ++i)
        {
            auto* picture = GC::New<Picture>(parent);
            picture->SetImagePath(i % 2 ? "Gui/Art/Skin/CheckBox@4x.png"
                                        : "Gui/Art/Skin/RadioBox (checked)@4x.png");
            picture->SetPosition(
                PointF{static_cast<float>(i % kColumns) * 30.0f, static_cast<float>(i / kColumns) * 30.0f});
        }
    }

    static Scene& Shared()
    {
        static Scene scene;
        return scene;
    }

    VideoWindow* window = nullptr;
    GuiManager* manager = nullptr;
    ContainerControl* direct = nullptr;
    RenderToTextureContainer* textured = nullptr;
};

void BM_PaintChildrenDirectly(benchmark::State& state)
{
    Scene& scene = Scene::Shared();
    Painter* painter = scene.manager->GetPainter();
    for (auto _ : state)
    {
        scene.direct->PaintIfVisible(painter);
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}

void BM_PaintChildrenThroughTexture(benchmark::State& state)
{
    Scene& scene = Scene::Shared();
    Painter* painter = scene.manager->GetPainter();
    for (auto _ : state)
    {
        scene.textured->PaintIfVisible(painter);
        Finish();
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}

BENCHMARK(BM_PaintChildrenDirectly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintChildrenThroughTexture)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace Corvanth
