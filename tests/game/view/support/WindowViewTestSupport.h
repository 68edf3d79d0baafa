#pragma once
// Game views in a real window under the X server: a copy of the sample GUI data, sounds, maps
// and game data in a temporary folder, a GUI manager over it with its own object storage and sound manager, and a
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
    // The window's size unless a test asks for another.
    static constexpr std::int32_t kWidth = 320;
    static constexpr std::int32_t kHeight = 240;

    explicit WindowViewTest(std::int32_t width = kWidth, std::int32_t height = kHeight)
        : m_width(width), m_height(height)
    {
    }

    void SetUp() override
    {
        // No sound device is needed unless a test chooses one first.
        setenv("ALSOFT_DRIVERS", "null", 0);
        VideoWindowTest::SetUp();
        window = Open(m_width, m_height);
        const std::filesystem::path source = std::filesystem::path(VELMOR_SOURCE_DIR) / "data";
        // The map and the game data exist once the build made them.
        for (const char* folder : {"Gui", "Sounds", "Maps", "Data", "Art"})
            if (std::filesystem::exists(source / folder))
                std::filesystem::copy(source / folder, data / folder, std::filesystem::copy_options::recursive);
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

private:
    std::int32_t m_width;
    std::int32_t m_height;
};

} // namespace Corvanth::Testing
