#pragma once
// Two-dimensional views drawn into a window of 1024 x 768 over the sample data copy, which is
// also the working directory (for the art database), and the sample map "Maps/nm1.map" loaded into a
// grid space. Frames are read back, saved as "<name>.png" into $VELMOR_FRAME_DIR (else the build
// folder's "test-frames") and read from that file again, so the pixels a test checks are the
// saved ones. Main thread only.

#include "core/GC.h"
#include "core/Vector3f.h"
#include "data/storage/ObjectStorage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/Path.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/frame/GameControl2DTopDown.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "media/art/ArtDatabase.h"
#include "media/image/ImageLoader.h"
#include "media/support/MediaTestSupport.h"
#include "media/support/SavedFrameSupport.h"
#include "platform/color/Color.h"
#include "platform/gl/GLContext.h"
#include "platform/image/BufferImage.h"
#include "game/view/support/WindowViewTestSupport.h"
#include "world/map/Map.h"
#include "world/spaces/GridSpace.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth::Testing
{

class ViewFrameTest : public WindowViewTest
{
protected:
    static constexpr std::int32_t kWidth = 1024;
    static constexpr std::int32_t kHeight = 768;
    // Where nothing is drawn, as read back: the frame is cleared to opaque dark blue.
    static constexpr std::uint32_t kClearColor = 0xFF400000u;

    ViewFrameTest() : WindowViewTest(kWidth, kHeight) {}

    void SetUp() override
    {
        WindowViewTest::SetUp();
        window->SetFrameDelay(0.0f);
        // The art database is read from the working directory.
        m_previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(data.Path());
        hasArt = std::filesystem::exists(data / ArtDatabase::kPath);
        if (hasArt)
            ArtDatabase::Load();
        map = GC::New<Map>(manager->GetObjectStorage());
        hasMap = map->Load(MakeRef<Path>(fileSystem, "Maps/nm1.map"));
        space = GC::New<GridSpace>(map);
        space->Initialize(sprites);
    }
    void TearDown() override
    {
        ArtDatabase::Clear();
        std::filesystem::current_path(m_previousDirectory);
        map = nullptr;
        space = nullptr;
        WindowViewTest::TearDown();
    }

    // The view fills the window, at the desktop's top left.
    void FillWindow(GameControl2D* view)
    {
        view->SetWidth(static_cast<float>(kWidth));
        view->SetHeight(static_cast<float>(kHeight));
    }

    // A top-down view of the space that fills the window, fully lit, centred on the cell.
    GameControl2D* MakeLitTopDownView(const TilePosition& centre)
    {
        GameControl2D* view = GC::New<GameControl2DTopDown>(
            desktop, sprites, manager->GetObjectStorage()->Get("Gui/Renderers/Top Down.xml"));
        FillWindow(view);
        view->SetAmbientLight(1.0f);
        view->SetView(space, Vector3f{float(centre.x), float(centre.y), float(centre.z)});
        return view;
    }

    // Lays the desktop out and paints it over the clear colour; the frame is read back.
    void PaintFrame()
    {
        manager->UpdateLayout();
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
        manager->PushOrthoProjection(false);
        desktop->PaintIfVisible(manager->GetPainter());
        manager->PopProjection();
        frame = ReadFrame(*window);
    }

    // Writes the frame as "<name>.png" and reads the file back into the frame.
    void SaveFrame(const std::string& name)
    {
        frame = SaveFramePng(name, std::uint32_t(kWidth), std::uint32_t(kHeight), frame);
    }

    // "rgba32" as read back: red in the low byte.
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return frame[std::size_t(y) * kWidth + x]; }

    Map* map = nullptr;
    GridSpace* space = nullptr;
    bool hasArt = false;
    bool hasMap = false;
    std::vector<std::uint32_t> frame;

private:
    std::filesystem::path m_previousDirectory;
};

} // namespace Corvanth::Testing
