/*
 * Covers the life cycle of SdlDriver, whose static calls act on state shared by the whole process.
 * Starts are counted, and the last shutdown closes the registered window, invalidates the input
 * manager and quits SDL. ListedDisplays replaces the real displays so that mode lists and failures
 * can be chosen, and RecordingWindow notes when it is closed. Failures are told apart by exception
 * type and message.
 */
#include "platform/window/SdlDriver.h"

#include "core/Exceptions.h"
#include "platform/input/InputManager.h"
#include "platform/support/SdlTestSupport.h"
#include "platform/window/Timer.h"
#include "platform/window/VideoWindow.h"

#include <SDL.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::SdlTest;

// Displays as a test describes them; a negative result stands for SDL's failure.
class ListedDisplays final : public DisplayQuery
{
public:
    int displayCount = 1;
    int desktopResult = 0;
    DisplayMode desktop{1920, 1080};
    // A mode of 0x0 stands for an index SDL fails to read.
    std::vector<DisplayMode> modes;

    int GetDisplayCount() override { return displayCount; }
    int GetDesktopMode(DisplayMode& mode) override
    {
        // On failure the caller's mode stays untouched, as it does in GetMode.
        if (desktopResult == 0)
            mode = desktop;
        return desktopResult;
    }
    int GetModeCount() override { return static_cast<int>(modes.size()); }
    // The index is not checked, so it must lie between 0 and GetModeCount() - 1.
    int GetMode(int index, DisplayMode& mode) override
    {
        if (!modes[index].IsValid())
            return -1;
        mode = modes[index];
        return 0;
    }
};

// Stands in for the driver's window and notes whether SDL video was still running during Close,
// which shows the order of the shutdown steps.
class RecordingWindow final : public DriverWindow
{
public:
    void Close() override
    {
        ++closeCount;
        sdlRunningAtClose = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    }

    int closeCount = 0;
    bool sdlRunningAtClose = false;
};

// Asks SDL itself, so that a test can compare the real state with what SdlDriver::IsInitialized
// claims.
bool SdlVideoRunning()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// The dash depends on the pixel count, so one side of zero is enough to get it.
TEST(DisplayModeTest, ToStringWritesWidthByHeightOrDashWithoutPixels)
{
    struct Case
    {
        DisplayMode mode;
        std::u16string text;
    };
    const Case cases[] = {
        {{800, 600}, u"800x600"},
        {{1024, 768}, u"1024x768"},
        {{0, 768}, u"-"},
        {{1024, 0}, u"-"},
        {{}, u"-"},
        // The pixel count is unsigned 32-bit: 2^32 pixels wrap to none.
        {{65536, 65536}, u"-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mode.ToString(), c.text) << c.mode.GetWidth() << " " << c.mode.GetHeight();
}

class SdlDriverTest : public SdlTest
{
};

TEST_F(SdlDriverTest, AvailableModesCollapseRefreshRatesAndSortByPixelCount)
{
    ListedDisplays displays;
    // 1920x1080 at two refresh rates, an index that fails to read, and 1280x1024 (1,310,720
    // pixels) listed before 1600x800 (1,280,000 pixels).
    displays.modes = {{1920, 1080}, {1280, 1024}, {1920, 1080}, {0, 0}, {1600, 800}, {1280, 720}};
    // The query has to be in place before Initialize, which reads the displays.
    SdlDriver::SetDisplayQuery(&displays);
    SdlDriver::Initialize();

    const std::set<DisplayMode>& modes = SdlDriver::GetAvailableModes();
    // Copied in iteration order, so the comparison checks the sorting as well as the contents.
    // Sorting by width would put 1600x800 after 1280x1024.
    std::vector<DisplayMode> listed(modes.begin(), modes.end());
    std::vector<DisplayMode> expected = {{1280, 720}, {1600, 800}, {1280, 1024}, {1920, 1080}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(SdlDriver::GetDesktopMode(), DisplayMode(1920, 1080));
}

// With no query set, SDL's own displays are read. Their sizes depend on the machine, so only their
// presence is checked.
TEST_F(SdlDriverTest, RealDisplayGivesDesktopAndModes)
{
    SdlDriver::Initialize();
    EXPECT_TRUE(SdlDriver::GetDesktopMode().IsValid());
    EXPECT_FALSE(SdlDriver::GetAvailableModes().empty());
}

// Two starts need two stops, and Shutdown and Release each count as one. The first leaves the
// window, SDL and the input manager working; the second ends all three.
TEST_F(SdlDriverTest, OnlyTheLastShutdownClosesTheWindowAndQuitsSdl)
{
    RecordingWindow window;
    SdlDriver::Initialize();
    SdlDriver::Initialize();
    SdlDriver::SetWindow(&window);
    // Fetched while the driver runs and used again after the end, to show that an old pointer gets
    // an exception instead of an answer.
    InputManager* input = InputManager::Instance();

    SdlDriver::Shutdown();
    EXPECT_TRUE(SdlDriver::IsInitialized());
    EXPECT_TRUE(SdlVideoRunning());
    EXPECT_EQ(window.closeCount, 0);
    EXPECT_NO_THROW(input->IsTextInputEnabled());

    SdlDriver::Release();
    EXPECT_FALSE(SdlDriver::IsInitialized());
    EXPECT_FALSE(SdlVideoRunning());
    EXPECT_EQ(window.closeCount, 1);
    // The window must be closed before SDL quits, while its video part is still there.
    EXPECT_TRUE(window.sdlRunningAtClose);
    EXPECT_FALSE(InputManager::Exists());
    try
    {
        input->IsTextInputEnabled();
        FAIL() << "an invalidated input manager answered";
    }
    catch (const InvalidOperationException& error)
    {
        EXPECT_STREQ(error.what(), "This instance of InputManager has been made invalid.");
    }
}

TEST_F(SdlDriverTest, FailedStartLeavesSdlStoppedAndCanBeRetried)
{
    struct Case
    {
        const char* message;
        std::function<void(ListedDisplays&)> breakDisplays;
    };
    // Each row breaks one thing in a setup that would otherwise start. The two rows with the same
    // message differ in cause: one list has an entry that cannot be read, the other has no
    // entries.
    const Case cases[] = {
        {"No displays!", [](ListedDisplays& d) { d.displayCount = 0; }},
        {"Failed to get desktop display mode!", [](ListedDisplays& d) { d.desktopResult = -1; }},
        {"No available display modes!",
         [](ListedDisplays& d) {
             d.modes = {{0, 0}};
         }},
        {"No available display modes!", [](ListedDisplays& d) { d.modes.clear(); }},
    };
    for (const Case& c : cases)
    {
        ListedDisplays displays;
        displays.modes = {{1280, 720}};
        c.breakDisplays(displays);
        SdlDriver::SetDisplayQuery(&displays);
        try
        {
            SdlDriver::Initialize();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "started without " << c.message;
        }
        catch (const RuntimeException& error)
        {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_FALSE(SdlDriver::IsInitialized()) << c.message;
        EXPECT_FALSE(SdlVideoRunning()) << c.message;

        // A null query goes back to the real displays, and the driver no longer points at the
        // local object when this round ends.
        SdlDriver::SetDisplayQuery(nullptr);
        SdlDriver::Initialize();
        EXPECT_TRUE(SdlDriver::IsInitialized());
        // One Shutdown is enough to stop SDL, which shows that the failed start was not counted.
        SdlDriver::Shutdown();
        EXPECT_FALSE(SdlVideoRunning());
    }
}

TEST_F(SdlDriverTest, SdlThatCannotStartIsReportedWithItsError)
{
    setenv("SDL_VIDEODRIVER", "no-such-video-driver", 1);
    try
    {
        SdlDriver::Initialize();
        FAIL() << "started on a missing video driver";
    }
    catch (const RuntimeException& error)
    {
        // rfind from position 0 can match only at the start, so this tests the prefix. The rest is
        // SDL's own text and is left open.
        EXPECT_EQ(std::string(error.what()).rfind("SDL could not initialize (Corvanth.SdlDriver): ", 0), 0u)
            << error.what();
    }
    EXPECT_FALSE(SdlDriver::IsInitialized());
    EXPECT_FALSE(SdlVideoRunning());
}

// The count must not drop below zero: at -1, the next Initialize would only bring it back to 0 and
// the driver would not count as started.
TEST_F(SdlDriverTest, ExtraShutdownDoesNotKeepTheNextStartFromStarting)
{
    SdlDriver::Shutdown();
    SdlDriver::Initialize();
    EXPECT_TRUE(SdlDriver::IsInitialized());
    EXPECT_TRUE(SdlVideoRunning());
}

TEST_F(SdlDriverTest, InstancesBeforeTheDriverAreRefused)
{
    struct Case
    {
        const char* message;
        std::function<void()> create;
    };
    const Case cases[] = {
        {"Timer cannot be created because SDLDriver has not been initialized.", [] { GC::New<Timer>(); }},
        {"InputManager cannot be created because SDLDriver has not been initialized.",
         [] { InputManager::Instance(); }},
        {"VideoWindow cannot be created because SDLDriver has not been initialized.",
         [] { VideoWindow::Instance(); }},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.create();
            ADD_FAILURE() << "created: " << c.message;
        }
        catch (const InvalidOperationException& error)
        {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A refused creation must not leave a half-made instance behind.
    EXPECT_FALSE(InputManager::Exists());
    EXPECT_FALSE(VideoWindow::Exists());
}

// The handle is passed to SDL as decimal text in SDL_WINDOWID, and a handle of 0 removes the
// variable again.
TEST_F(SdlDriverTest, ForeignWindowGoesToTheEnvironmentOnlyBeforeTheStart)
{
    SdlDriver::SetForeignWindow(4194311);
    ASSERT_NE(std::getenv("SDL_WINDOWID"), nullptr);
    EXPECT_STREQ(std::getenv("SDL_WINDOWID"), "4194311");
    EXPECT_EQ(SdlDriver::GetForeignWindow(), 4194311u);
    SdlDriver::SetForeignWindow(0);
    EXPECT_EQ(std::getenv("SDL_WINDOWID"), nullptr);

    SdlDriver::Initialize();
    try
    {
        SdlDriver::SetForeignWindow(5);
        FAIL() << "foreign window set after the start";
    }
    catch (const InvalidOperationException& error)
    {
        EXPECT_STREQ(error.what(), "Can't set the foreign window handle after initialization.");
    }
    // The refused call must throw before it touches the environment.
    EXPECT_EQ(std::getenv("SDL_WINDOWID"), nullptr);
}

TEST_F(SdlDriverTest, OnlySixteenAndThirtyTwoBitColourIsSupported)
{
    SdlDriver::Initialize();
    EXPECT_NO_THROW(SdlDriver::SetGLColorDepth(16));
    EXPECT_NO_THROW(SdlDriver::SetGLColorDepth(32));
    // 24 is refused too, although it is a common depth elsewhere.
    for (int depth : {0, 8, 24, 64})
    {
        try
        {
            SdlDriver::SetGLColorDepth(depth);
            ADD_FAILURE() << "accepted " << depth << " bits";
        }
        catch (const NotSupportedException& error)
        {
            EXPECT_STREQ(error.what(), "Only 16 and 32 bit modes are supported presently.");
        }
    }
}

// SDL's error text can be set without starting SDL, so no Initialize is needed here. PrintError
// adds the line end itself.
TEST_F(SdlDriverTest, PrintErrorWritesSdlsErrorLine)
{
    SDL_SetError("display %d is gone", 3);
    testing::internal::CaptureStderr();
    SdlDriver::PrintError();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "display 3 is gone\n");
}

} // namespace
} // namespace Corvanth
