#pragma once
// Game views in a real window under the X server: a copy of the sample GUI data and sounds in a
// temporary folder, a GUI manager over it with its own object storage and sound manager, and a
// sprite manager registered as the manager's "Sprites". Main thread only.

#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "platform/support/VideoWindowTestSupport.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{

class WindowViewTest : public VideoWindowTest
{
protected:
    static constexpr std::int32_t kWidth = 320;
    static constexpr std::int32_t kHeight = 240;

    void SetUp() override
    {
        // No sound device is needed unless a test chooses one first.
        setenv("ALSOFT_DRIVERS", "null", 0);
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        for (const char* folder : {"Gui", "Sounds"})
            std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / folder, data / folder,
                                  std::filesystem::copy_options::recursive);
        fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<NativeFileSystem>(data.Path().string()));
        fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        testing::internal::CaptureStderr();
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
        testing::internal::GetCapturedStderr();
        desktop = manager->GetDesktop();
        sprites = GC::New<SpriteManager>();
        sprites->SetObservableList(GC::New<ObservableList>(sprites));
        (*manager)["Sprites"] = sprites;
    }
    void TearDown() override
    {
        manager = nullptr;
        desktop = nullptr;
        sprites = nullptr;
        VideoWindowTest::TearDown();
    }

    TempDir data;
    RefPtr<VirtualFileSystem> fileSystem;
    VideoWindow* window = nullptr;
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    SpriteManager* sprites = nullptr;
};

} // namespace Corvanth::Testing
