#pragma once
// The fixture of the controls' display tests: a real window under the X server, a GUI manager
// with all its services over a copy of the sample GUI data and sounds (with art of the test's own written
// into it), a frame clock that moves only when the test moves it, and one frame painted and read
// back.

#include "core/GC.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/Control.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/Painter.h"
#include "gui/controls/RegisterGuiElements.h"
#include "gui/display/PixelTestSupport.h"
#include "media/image/ImageLoader.h"
#include "media/support/MediaTestSupport.h"
#include "media/support/SavedFrameSupport.h"
#include "platform/gl/GLContext.h"
#include "platform/window/Timer.h"
#include "platform/support/VideoWindowTestSupport.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth::Testing
{

// Subscribed to a control's key event after the control's own handler: whether it handled the key.
class KeyWatch : public virtual GCObject
{
public:
    void Seen(Control*, KeyPressEventArgs& args) { handled = args.IsHandled(); }
    bool handled = false;
};

class ControlsDisplayTest : public VideoWindowTest
{
protected:
    static constexpr std::int32_t kWidth = 320;
    static constexpr std::int32_t kHeight = 240;
    static constexpr std::uint32_t kBackground = 0xFF400000u; // Rgba(0, 0, 64)

    class TestPlatform final : public GuiPlatform
    {
    public:
        explicit TestPlatform(const TickClock& clock) : m_clock(clock) {}
        const TickClock& GetFrameClock() const override { return m_clock; }

    private:
        const TickClock& m_clock;
    };

    ControlsDisplayTest() : platform(frameClock) {}

    void SetUp() override
    {
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        window->SetFrameDelay(0.0f);
        for (const char* folder : {"Gui", "Sounds"})
            std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / folder, data / folder,
                                  std::filesystem::copy_options::recursive);
        fileSystem = MakeRef<VirtualFileSystem>();
        fileSystem->Mount(MakeRef<NativeFileSystem>(data.Path().string()));
        // The client's icon folders, which layouts and the desktop name by prefix.
        fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        GuiManager::SetPlatformForTesting(&platform);
        testing::internal::CaptureStderr();
        manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
        testing::internal::GetCapturedStderr();
        desktop = manager->GetDesktop();
    }
    void TearDown() override
    {
        manager = nullptr;
        desktop = nullptr;
        GuiManager::SetPlatformForTesting(nullptr);
        VideoWindowTest::TearDown();
    }

    // A PNG of one colour, or of the given "rgba32" pixels, under the data copy.
    void WriteImage(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t color)
    {
        WriteImage(name, width, height, std::vector<std::uint32_t>(std::size_t(width) * height, color));
    }
    void WriteImage(const std::string& name, std::uint32_t width, std::uint32_t height,
                    const std::vector<std::uint32_t>& pixels)
    {
        std::filesystem::create_directories((data / name).parent_path());
        GC::New<ImageLoader>(fileSystem)->SaveImage(name, MakeImage("rgba32", width, height, pixels));
    }

    // Lays the desktop out and paints it over the background; the frame is read back.
    void PaintFrame()
    {
        manager->UpdateLayout();
        GLContext::Require().Clear(Color::FromArgb(255, 0, 0, 64).ToPacked());
        manager->PushOrthoProjection(false);
        desktop->PaintIfVisible(manager->GetPainter());
        manager->PopProjection();
        frame = ReadFrame(*window);
    }

    // The frame clock moves on by the step and the tree takes its per-frame update.
    void Step(std::uint32_t milliseconds)
    {
        clock.Advance(milliseconds);
        manager->AdvanceFrameClock();
        desktop->OnUpdate();
    }

    // Writes the frame as "<name>.png" into $VELMOR_FRAME_DIR (the build folder's "test-frames"
    // when unset) and reads the file back into the frame: the pixels a test checks then are the
    // ones saved.
    void SaveFrame(const std::string& name) { frame = SaveFramePng(name, kWidth, kHeight, frame); }

    std::uint32_t At(std::int32_t x, std::int32_t y) const { return frame[std::size_t(y) * kWidth + x]; }

    // Input as the window delivers it, through the manager; the mouse brings the hover and
    // capture chains up to date after each event, as a frame would.
    void MoveTo(float x, float y)
    {
        MouseMotionEventArgs args(x, y, 0, 0.0f, 0.0f);
        manager->OnInputMouseMove(args);
        manager->UpdateChains();
    }
    void Press(float x, float y, std::uint8_t button = 0)
    {
        MoveTo(x, y);
        MouseButtonEventArgs args(x, y, button);
        manager->OnInputMouseDown(args);
        manager->UpdateChains();
    }
    void Release(float x, float y, std::uint8_t button = 0)
    {
        MouseButtonEventArgs args(x, y, button);
        manager->OnInputMouseUp(args);
        manager->UpdateChains();
    }
    void Click(float x, float y, std::uint8_t button = 0)
    {
        Press(x, y, button);
        Release(x, y, button);
    }
    // One of the above, for tables of steps.
    enum class Mouse
    {
        Move,
        Press,
        Release
    };
    void Send(Mouse event, float x, float y)
    {
        if (event == Mouse::Move)
            MoveTo(x, y);
        else if (event == Mouse::Press)
            Press(x, y);
        else
            Release(x, y);
    }
    // A key down and up; with a watch, whether the watched control handled the down.
    bool PressKey(std::int32_t key, std::uint16_t modifiers = 0, KeyWatch* watch = nullptr)
    {
        if (watch)
            watch->handled = false;
        KeyEventArgs down(key, 0, modifiers);
        manager->OnInputKeyDown(down);
        const bool handled = watch && watch->handled;
        KeyEventArgs up(key, 0, modifiers);
        manager->OnInputKeyUp(up);
        return handled;
    }
    void TypeText(std::u16string_view units)
    {
        for (char16_t unit : units)
        {
            TextInputEventArgs args(unit);
            manager->OnInputTextInput(args);
        }
    }

    TempDir data;
    TestPlatform platform;
    RefPtr<VirtualFileSystem> fileSystem;
    VideoWindow* window = nullptr;
    GuiManager* manager = nullptr;
    Desktop* desktop = nullptr;
    std::vector<std::uint32_t> frame;
};

// The same with every layout name registered and one layout file, "Gui/Forms/Test/Layout.xml",
// written for the test.
class ControlsLayoutDisplayTest : public ControlsDisplayTest
{
protected:
    explicit ControlsLayoutDisplayTest(const char* layout) : m_layout(layout) {}

    void SetUp() override
    {
        // The registry brings the sound system up; no sound device is needed here.
        setenv("ALSOFT_DRIVERS", "null", 0);
        ControlsDisplayTest::SetUp();
        RegisterGuiElements();
        data.WriteFile("Gui/Forms/Test/Layout.xml", m_layout);
    }
    void TearDown() override
    {
        UnregisterGuiElements();
        ControlsDisplayTest::TearDown();
    }

    template <typename T>
    static T* Find(const ElementKeyMap& keys, const char* key)
    {
        const auto found = keys.find(key);
        EXPECT_NE(found, keys.end()) << key;
        return found == keys.end() ? nullptr : dynamic_cast<T*>(found->second);
    }

private:
    const char* m_layout;
};

} // namespace Corvanth::Testing
