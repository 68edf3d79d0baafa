#pragma once
// What the view benchmarks that draw for real share: a window of the X server (run under Xvfb)
// with its OpenGL context, a copy of the sample data (GUI, art, game data, maps) as the working
// directory with the art database loaded, a GUI manager over it, a sprite manager and the sample
// map "Maps/nm1.map" in a grid space. The scenes of one process share the window, made by the
// first at its size. Main thread only.

#include "core/GC.h"
#include "core/TaskQueue.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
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

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace Corvanth::Testing
{

struct SampleWindowScene
{
    SampleWindowScene(std::int32_t width, std::int32_t height)
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        SdlDriver::Initialize();
        window = VideoWindow::Instance();
        // One window per process: a second scene draws into the first one's.
        if (!window->IsInitialized())
            window->Initialize(width, height, 32);
        const std::filesystem::path sample = std::filesystem::path(VELMOR_SOURCE_DIR) / "data";
        for (const char* folder : {"Gui", "Art", "Data", "Maps"})
            std::filesystem::copy(sample / folder, data.Path() / folder, std::filesystem::copy_options::recursive);
        std::filesystem::current_path(data.Path());
        ArtDatabase::Load();
        files = MakeRef<VirtualFileSystem>();
        files->Mount(MakeRef<NativeFileSystem>(data.Path().string()));
        files->SetAlias("icons:", "Gui/Art/Icons/Small/");
        files->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        archives = GC::New<ArtArchiveManager>(files, 1.0f);
        gui = GC::New<GuiManager>(files, window, 1.0f, nullptr, archives, nullptr, false);
        sprites = GC::New<SpriteManager>();
        sprites->SetObservableList(GC::New<ObservableList>(sprites));
        map = GC::New<Map>(gui->GetObjectStorage());
        if (!map->Load(MakeRef<Path>(files, "Maps/nm1.map")))
            throw std::runtime_error("the sample map did not load: build velmor_sample_data first");
        space = GC::New<GridSpace>(map);
        space->Initialize(sprites);
    }

    // The collection a frame loop would run, the scene's objects and these kept.
    void Collect(const std::vector<GCObject*>& more)
    {
        GC::RequestPause(false);
        TaskQueue::AddSharedQueuesAsRoots();
        for (GCObject* root : std::initializer_list<GCObject*>{archives, gui, sprites, map, space})
            GC::AddRoot(root);
        for (GCObject* root : more)
            GC::AddRoot(root);
        GC::Collect();
    }

    TempDir data;
    VideoWindow* window = nullptr;
    RefPtr<VirtualFileSystem> files;
    ArtArchiveManager* archives = nullptr;
    GuiManager* gui = nullptr;
    SpriteManager* sprites = nullptr;
    Map* map = nullptr;
    GridSpace* space = nullptr;
};

} // namespace Corvanth::Testing
