#pragma once
// What the controls benchmarks share: the real video window, opened once for the whole program at
// the size the first benchmark asks for, GUI managers over one copy of the sample GUI data, and a
// wait for the frame's drawing to be done. Main thread only.

#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/GuiManager.h"
#include "platform/gl/GLContext.h"
#include "platform/window/SdlDriver.h"
#include "platform/window/VideoWindow.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace Corvanth::Bench
{

// Waits until the frame's drawing is done, so that each side pays for its pixels.
inline void FinishDrawing()
{
    GLContext::Require().Finish();
}

// A new GUI manager on the window; the window is opened at width x height unless another
// benchmark of this program opened it already.
inline GuiManager* OpenControlsManager(std::int32_t width, std::int32_t height)
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    SdlDriver::Initialize();
    VideoWindow* window = VideoWindow::Instance();
    if (!window->IsInitialized())
        window->Initialize(width, height, 32);
    static const Testing::TempDir data;
    static const bool copied = []
    {
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data/Gui", data / "Gui",
                              std::filesystem::copy_options::recursive);
        return true;
    }();
    static_cast<void>(copied);
    RefPtr<VirtualFileSystem> fileSystem = MakeRef<VirtualFileSystem>();
    fileSystem->Mount(MakeRef<NativeFileSystem>(data.Path().string()));
    fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
    fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
    return GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
}

} // namespace Corvanth::Bench
