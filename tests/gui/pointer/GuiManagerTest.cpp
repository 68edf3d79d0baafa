// The GUI manager over a copy of the sample GUI data, in a real window under the X server: its
// start-up choices, texts and languages, image cache, timers, polling, fade and quit, projection
// and cursors. The frame clock is the test's own.

#include "gui/GuiManager.h"

#include "core/Exceptions.h"
#include "core/system/UiLanguage.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/ControlTestSupport.h"
#include "gui/Desktop.h"
#include "gui/IconHolder.h"
#include "gui/Painter.h"
#include "gui/Placeable.h"
#include "gui/QuickAccessItem.h"
#include "gui/TextBinding.h"
#include "gui/TextStyle.h"
#include "media/image/ImageLoader.h"
#include "media/support/MediaTestSupport.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundManager.h"
#include "media/sound/SoundSystem.h"
#include "platform/color/ColorMatrix.h"
#include "platform/gl/BlitManager.h"
#include "platform/text/FontFace.h"
#include "platform/gl/GLContext.h"
#include "platform/image/Image.h"
#include "platform/input/MouseCursor.h"
#include "platform/support/VideoWindowTestSupport.h"
#include "support/ExpectThrowText.h"
#include "support/TempDir.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

namespace fs = std::filesystem;
using Testing::ExpectThrowText;
using Testing::Rgba;

// At() uses the width as the row length of a frame read back from the window. The projection
// values and pixel positions in the tests are worked out for 800 x 600 too, so a change here
// reaches far beyond the window's size.
constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;
// Pure red, so that a test can take the low byte of a pixel as the cursor's brightness while the
// screen fades in.
constexpr std::uint32_t kCursorColor = Rgba(255, 0, 0, 255);

// Serves a folder and counts every file it is asked to open.
class CountingFileSystem final : public FileSystem
{
public:
    explicit CountingFileSystem(const std::string& root) : m_native(MakeRef<NativeFileSystem>(root)) {}

    RefPtr<Stream> Open(const std::string& path, std::uint32_t access, VirtualFileSystem& fileSystem) override
    {
        // Counted before the call is passed on, so that an attempt that fails counts as well. The
        // test for remembered missing images depends on that.
        ++opens;
        return m_native->Open(path, access, fileSystem);
    }
    // Listing a folder is not counted; a test that expects zero opens may still list folders.
    void List(const std::string& directory, std::vector<std::string>& names) override
    {
        m_native->List(directory, names);
    }

    int opens = 0;

private:
    RefPtr<NativeFileSystem> m_native;
};

// Stands in for the platform while a GuiManager is built and run. It reports a double click time
// that the test can change, hands out the test's frame clock and refuses to capture the mouse, so
// that the handling of a refusal can be checked.
class TestPlatform final : public GuiPlatform
{
public:
    // Keeps a reference to the clock, not a copy, so the clock has to outlive this object and its
    // later movements are seen through GetFrameClock().
    explicit TestPlatform(const TickClock& clock) : m_clock(clock) {}

    std::uint32_t GetDoubleClickTime() const override { return doubleClickTime; }
    const TickClock& GetFrameClock() const override { return m_clock; }
    bool CaptureMouse(bool capture, std::string& error) const override
    {
        // Both requests to capture and requests to release are recorded, and both are refused with
        // the same text. The list is mutable because the interface declares this method const.
        captures.push_back(capture);
        error = "Capture refused.";
        return false;
    }

    // In milliseconds; the manager reports it in seconds, so 500 is read back as 0.5.
    std::uint32_t doubleClickTime = 500;
    mutable std::vector<bool> captures;

private:
    const TickClock& m_clock;
};

// A target for BindText that keeps the last text and counts the deliveries. The count tells a text
// that was delivered again from one that merely stayed the same.
class RecordingText final : public GCObject, public TextReceiver
{
public:
    void SetText(const std::u16string& value) override
    {
        text = value;
        ++sets;
    }
    std::string_view GetTypeName() const override { return "recording text"; }
    std::size_t GetSize() const override { return sizeof(RecordingText); }

    std::u16string text;
    int sets = 0;
};

// A timer target that records its calls and runs what the test gives it.
class TimerProbe final : public GCObject
{
public:
    // The call is recorded before the action runs, so it is on the list even when the action
    // throws. The signature also fits the manager's Update event, which lets one probe watch
    // timers and frame steps.
    void OnTimer(GuiManager* sender, TimerEventArgs& args)
    {
        calls.push_back({args.GetSecondsDesired(), args.GetSecondsActual()});
        if (action)
            action(sender);
    }
    std::string_view GetTypeName() const override { return "timer probe"; }
    std::size_t GetSize() const override { return sizeof(TimerProbe); }

    struct Call
    {
        float desired;
        float actual;
    };
    std::vector<Call> calls;
    // May stay empty. The probe does not override Trace, so objects that the function captures are
    // not kept alive through it.
    std::function<void(GuiManager*)> action;
};

// A sound that keeps playing and records the steps the sound manager hands it.
class StepRecordingSound final : public Sound
{
public:
    // The request is ignored and IsLooping() keeps answering true, so the sound presents itself as
    // one that does not come to an end by itself.
    void SetLooping(bool) override {}
    bool IsLooping() const override { return true; }
    void Update(float timeStep) override { steps.push_back(timeStep); }
    std::size_t GetSize() const override { return sizeof(StepRecordingSound); }

    std::vector<float> steps;
};

// A control that names the cursor shown over it.
class CursorControl final : public Control
{
public:
    explicit CursorControl(std::string cursor) : m_cursor(std::move(cursor)) {}
    // An empty name means that this control has no cursor of its own, and the choice passes to the
    // elements around it.
    std::string_view GetCursorName() const override { return m_cursor; }

private:
    std::string m_cursor;
};

// A window that fills itself and counts the layout passes that reach it.
class CountingWindow final : public Testing::GroupedWindow
{
public:
    // The counters belong to the test and are held by reference. Several windows can share one
    // pair, which then gives the total for a whole tree of windows.
    CountingWindow(IconHolder* group, bool maximized, Color color, int& measures, int& arranges)
        : GroupedWindow(group, maximized), m_color(color), m_measures(measures), m_arranges(arranges)
    {
    }

    SizeF MeasureOverride(const SizeF& available) override
    {
        // The base class still does the real work, so counting does not change the resulting
        // layout.
        ++m_measures;
        return GroupedWindow::MeasureOverride(available);
    }
    SizeF ArrangeOverride(const SizeF& finalSize) override
    {
        ++m_arranges;
        return GroupedWindow::ArrangeOverride(finalSize);
    }
    void Paint(Painter* painter) override
    {
        // RectF takes left, right, top, bottom, not a position and a size, so this is the client
        // area from its own origin.
        painter->FillRectangle(RectF{0.0f, GetClientWidth(), 0.0f, GetClientHeight()},
                               BlitManager::Instance().GetDefaultOperation(), m_color);
    }

private:
    Color m_color;
    int& m_measures;
    int& m_arranges;
};

// A dragged picture drawn as it is.
class PictureDragObject final : public DragObject
{
public:
    PictureDragObject(Image* image, float scale) : m_image(image), m_scale(scale) {}

    RenderOperation* GetBlitter() override { return BlitManager::Instance().GetDefaultOperation(); }
    Image* GetImage() override { return m_image; }
    // A divisor for the size on screen: a 32 x 32 picture at scale 2 is drawn 16 x 16.
    float GetScale() override { return m_scale; }
    std::string GetCursorName() override { return "Default"; }
    DragSounds* GetSounds() override { return nullptr; }
    // m_image is a raw pointer to a collected object. Reporting it here keeps the picture alive
    // for as long as the drag object itself is reachable.
    void Trace() override { GC::AddRoot(m_image); }
    std::string_view GetTypeName() const override { return "picture drag object"; }
    std::size_t GetSize() const override { return sizeof(PictureDragObject); }

private:
    Image* m_image;
    float m_scale;
};

// Puts an event into SDL's queue without moving the real pointer; it takes effect when the manager
// polls next. A window's GL context must be current, since the event is addressed to that window.
void PushMouseEvent(Uint32 type, std::int32_t x, std::int32_t y)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION)
    {
        event.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        event.motion.x = x;
        event.motion.y = y;
    }
    else
    {
        event.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error. A failed ASSERT leaves just this helper, so the calling test goes on with
    // the failure recorded.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The cursor list the manager reads. A plain key names the image, and suffixes add hot spot, frame
// count and play time: Strip shows 4 frames in 2 seconds, half a second each. Missing points to a
// file that no test writes, and Unnamed has a hot spot but no image. Default must stay the first
// entry with Square.png, because one test replaces the first occurrence of that path.
const char* const kCursors = R"(<?xml version="1.0" encoding="utf-8" standalone="yes" ?>
<Object>
  <Floats>
    <Float Key="Strip.PlayTime" Value="2" />
  </Floats>
  <Integers>
    <Integer Key="Strip.Frames" Value="4" />
  </Integers>
  <Strings>
    <String Key="Default" Value="Gui/Art/Cursors/Square.png" />
    <String Key="Default.Hotspot" Value="1,1" />
    <String Key="Strip" Value="Gui/Art/Cursors/Strip.png" />
    <String Key="Wait" Value="Gui/Art/Cursors/Square.png" />
    <String Key="Missing" Value="Gui/Art/Cursors/Missing.png" />
    <String Key="Unnamed.Hotspot" Value="1,1" />
  </Strings>
</Object>
)";

// Gives each test a window, its own copy of the GUI data and the test platform, but no manager. A
// test first changes the files or the locale as it needs and then calls Make(), since the manager
// reads its settings, language and cursors while it is built.
class GuiManagerTest : public Testing::VideoWindowTest
{
protected:
    GuiManagerTest() : platform(frameClock) {}

    void SetUp() override
    {
        VideoWindowTest::SetUp();
        window = Open(kWidth, kHeight);
        // Frames take only the time the test gives them.
        window->SetFrameDelay(0.0f);
        // A copy, because the manager writes to this folder: SetLanguage saves
        // Gui/Settings.User.xml.
        fs::copy(fs::path(VELMOR_SOURCE_DIR) / "data/Gui", data / "Gui", fs::copy_options::recursive);
        data.WriteFile("Gui/Cursors.xml", kCursors);
        fileSystem = MakeRef<VirtualFileSystem>();
        // As the client sets them up; the desktop's switch button draws "icons:stat-damage@4x.png".
        fileSystem->SetAlias("icons:", "Gui/Art/Icons/Small/");
        fileSystem->SetAlias("minicons:", "Gui/Art/Icons/Mini/");
        counting = MakeRef<CountingFileSystem>(data.Path().string());
        // Mounted before the WriteImage calls below, which save through this virtual file system
        // and need a folder behind it.
        fileSystem->Mount(counting);
        WriteImage("Gui/Art/a.png", 8, 8, Rgba(0, 255, 0, 255));
        WriteImage("Gui/Art/Cursors/Square.png", 8, 8, kCursorColor);
        // 32 x 8 pixels for the 4 frames of the Strip cursor, which makes each frame 8 x 8.
        WriteImage("Gui/Art/Cursors/Strip.png", 32, 8, Rgba(0, 0, 255, 255));
        // Has to be in place before Make(), because the manager takes the double click time from
        // the platform when it is built.
        GuiManager::SetPlatformForTesting(&platform);
        // The environment belongs to the whole process. Without saving it here and restoring it in
        // TearDown, the locale of one test would decide the language in the next.
        saved = SaveLocaleEnvironment();
    }
    void TearDown() override
    {
        // Clears the pointer without deleting the object, which belongs to the garbage collector.
        // The platform and the environment are put back before the base class takes its own set-up
        // down.
        manager = nullptr;
        GuiManager::SetPlatformForTesting(nullptr);
        RestoreLocaleEnvironment(saved);
        VideoWindowTest::TearDown();
    }

    // Saves a PNG of one colour through the virtual file system into the test's data folder. The
    // folder is created first, as a test may name one that the sample data does not have.
    void WriteImage(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t color)
    {
        fs::create_directories((data / name).parent_path());
        ImageLoader* loader = GC::New<ImageLoader>(fileSystem);
        // The width is widened to size_t before the multiplication, so the pixel count is not
        // computed in 32 bits.
        loader->SaveImage(name,
                          Testing::MakeImage("rgba32", width, height,
                                             std::vector<std::uint32_t>(std::size_t(width) * height, color)));
    }

    // Builds the manager; returns what it wrote to the standard error stream.
    std::string Make()
    {
        // GoogleTest allows one capture of the error stream at a time, so a test must not call
        // Make() while its own capture is running.
        testing::internal::CaptureStderr();
        try
        {
            // A second call in the same test builds another manager over the same files and lets
            // the fixture point to that one. The last argument switches the cursive fonts on; they
            // are off here.
            manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, false);
        }
        catch (...)
        {
            // Ends the capture before the exception goes on and drops the text. If it stayed open,
            // the next capture in the process would fail.
            testing::internal::GetCapturedStderr();
            throw;
        }
        return testing::internal::GetCapturedStderr();
    }

    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // An unset variable is stored as nullopt, apart from one that is set but empty. The values are
    // copied because later setenv calls may invalidate what getenv returned.
    static Environment SaveLocaleEnvironment()
    {
        Environment environment;
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const char* value = std::getenv(name);
            environment.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        return environment;
    }
    static void RestoreLocaleEnvironment(const Environment& environment)
    {
        for (const auto& [name, value] : environment)
        {
            // A variable that was unset is removed again; setting it to an empty string would be a
            // different state.
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    static void SetLang(const char* lang)
    {
        // These three take precedence over LANG when the message language is chosen, so a value
        // left over from the caller's shell would hide the one set below.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            unsetenv(name);
        setenv("LANG", lang, 1);
    }

    // Takes a frame as rows of kWidth pixels from the top left, so (52, 42) is element 42 * 800 +
    // 52 = 33652. There is no range check; the caller must stay inside the window.
    static std::uint32_t At(const std::vector<std::uint32_t>& frame, std::int32_t x, std::int32_t y)
    {
        return frame[std::size_t(y) * kWidth + x];
    }

    // One frame that lasts the given time on the test's clock; its length is the next frame's step.
    bool Frame(std::uint32_t milliseconds = 100)
    {
        // The clock moves first, and RunFrame then sees the new time. With the default of 100 ms a
        // frame adds a step of 0.1 seconds to the one after it. The result is false once the
        // manager has finished quitting.
        clock.Advance(milliseconds);
        return manager->RunFrame();
    }

    static int Count(const std::string& text, const std::string& part)
    {
        int count = 0;
        // The search resumes one character after the last match, so overlapping matches count too.
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // Declared before the file systems, so it is destroyed after the fixture's references to them
    // are gone.
    Testing::TempDir data;
    RefPtr<VirtualFileSystem> fileSystem;
    RefPtr<CountingFileSystem> counting;
    TestPlatform platform;
    Environment saved;
    VideoWindow* window = nullptr;
    // A plain pointer that the collector does not know. A test that runs a collection and uses the
    // manager afterwards has to pass it as a root.
    GuiManager* manager = nullptr;
};

TEST_F(GuiManagerTest, EmptyLanguageSettingFollowsTheLocale)
{
    struct Case
    {
        const char* lang;
        const char* language;
        const char* line;
    };
    // The identifier combines both parts as primary + 1024 * sub: 19 + 1024 = 1043 for nl_NL and
    // 19 + 2048 = 2067 for nl_BE. The C locale counts as 1033, and German is recognised as 1031
    // but still ends in English.
    const Case cases[] = {
        {"nl_NL.UTF-8", "Dutch", "UI language is 1043 (primary 19, sub 1). Selecting Dutch.\n"},
        {"nl_BE.UTF-8", "Dutch", "UI language is 2067 (primary 19, sub 2). Selecting Dutch.\n"},
        {"C.UTF-8", "English", "UI language is 1033 (primary 9, sub 1). Selecting English.\n"},
        {"de_DE.UTF-8", "English", "UI language is 1031 (primary 7, sub 1). Selecting English.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lang);
        SetLang(c.lang);
        const std::string written = Make();
        // Two counts are needed: this one shows that a single choice was reported, the next that
        // it was the expected one.
        EXPECT_EQ(Count(written, "UI language is "), 1) << written;
        EXPECT_EQ(Count(written, c.line), 1) << written;
        // The cases share one data folder. If start-up saved its choice, the Dutch of an earlier
        // case would win over the locale in a later one and fail here.
        EXPECT_EQ(manager->GetLanguage(), c.language);
        EXPECT_EQ(manager->GetDoubleClickTime(), 0.5f);
    }
}

TEST_F(GuiManagerTest, StoredLanguageWinsAndIsNotReported)
{
    data.WriteFile("Gui/Settings.User.xml", R"(<?xml version="1.0" encoding="utf-8" standalone="yes" ?>
<Object><Strings><String Key="Language" Value="Dutch" /></Strings></Object>
)");
    // This locale alone would select English, so the Dutch expected below can come from the stored
    // setting and nowhere else.
    SetLang("C.UTF-8");
    EXPECT_EQ(Count(Make(), "UI language"), 0);
    EXPECT_EQ(manager->GetLanguage(), "Dutch");
    EXPECT_EQ(manager->Localize("@lang:Translation.LocalizedName"), u"Nederlands");
}

TEST_F(GuiManagerTest, SetLanguageRebindsBoundTextsAndSavesTheChoice)
{
    SetLang("C.UTF-8");
    Make();
    RecordingText* bound = GC::New<RecordingText>();
    RecordingText* once = GC::New<RecordingText>();
    manager->BindText("@lang:Translation.LocalizedName", bound);
    manager->BindText("plain", once);
    EXPECT_EQ(bound->text, u"English");
    EXPECT_EQ(once->text, u"plain");

    manager->SetLanguage("Dutch");
    EXPECT_EQ(manager->GetLanguage(), "Dutch");
    EXPECT_EQ(bound->text, u"Nederlands");
    // One delivery from BindText and one from SetLanguage. The plain text has no reference to
    // translate, so it stays at the single delivery from its binding.
    EXPECT_EQ(bound->sets, 2);
    EXPECT_EQ(once->sets, 1);
    // This local hides the fixture's member of the same name; TearDown still restores the locale
    // from the member.
    const std::string saved = Testing::TempDir::ReadFile(data / "Gui/Settings.User.xml");
    EXPECT_NE(saved.find(R"(Key="Language" Value="Dutch")"), std::string::npos) << saved;

    ExpectThrowText<NullPointerException>([&] { manager->BindText("x", nullptr); },
                                          "target: Must not be null.");
}

TEST_F(GuiManagerTest, BindingsOfCollectedTargetsDropOut)
{
    SetLang("C.UTF-8");
    Make();
    RecordingText* kept = GC::New<RecordingText>();
    manager->BindText("@lang:Translation.LocalizedName", kept);
    // Nothing but the binding refers to this target, and a binding does not keep its target alive.
    manager->BindText("@lang:Translation.LocalizedName", GC::New<RecordingText>());
    // Both objects are used after the collection, so both are passed as roots. The other target is
    // collected, and the language change below has to pass over its binding.
    Testing::CollectWithRoots(manager, kept);
    manager->SetLanguage("Dutch");
    EXPECT_EQ(kept->text, u"Nederlands");
}

TEST_F(GuiManagerTest, ImagesAreCachedByAsciiLowerCasePath)
{
    Make();
    Image* first = manager->GetImage("Gui/Art/a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager->GetImage("GUI/ART/A.PNG"), first);
    // The second argument asks for a fresh image instead of the cached one. The last check shows
    // that this load did not replace the cache entry.
    Image* uncached = manager->GetImage("Gui/Art/a.png", true);
    EXPECT_NE(uncached, first);
    EXPECT_EQ(manager->GetImage("gui/art/a.png"), first);
}

TEST_F(GuiManagerTest, MissingImageIsRememberedWithoutAskingTheFileSystemAgain)
{
    Make();
    // Building the manager opened files of its own, so the count starts again from here.
    counting->opens = 0;
    ExpectThrowText<FileNotFoundException>([&] { manager->GetImage("Gui/Art/missing.png"); },
                                           "File 'Gui/Art/missing.png' was not found.");
    // The first miss must really reach the file system; otherwise the zero at the end would prove
    // nothing.
    EXPECT_GT(counting->opens, 0);
    counting->opens = 0;
    ExpectThrowText<FileNotFoundException>([&] { manager->GetImage("Gui/Art/missing.png"); },
                                           "File 'Gui/Art/missing.png' was not found.");
    ExpectThrowText<FileNotFoundException>([&] { manager->GetImage("GUI/Art/Missing.png", true); },
                                           "File 'GUI/Art/Missing.png' was not found.");
    // Covers both repeated requests: the same path, and one in other letter case that also
    // bypasses the image cache. The error text still shows the path as the caller wrote it.
    EXPECT_EQ(counting->opens, 0);
}

TEST_F(GuiManagerTest, DoubleClickTimeIsAtLeastFourTenths)
{
    // Milliseconds divided by 1000 with a lower limit of 0.4: 399 would be 0.399 and becomes 0.4,
    // while 500 gives 0.5 unchanged.
    const std::pair<std::uint32_t, float> cases[] = {{200, 0.4f}, {399, 0.4f}, {500, 0.5f}, {1000, 1.0f}};
    for (const auto& [milliseconds, seconds] : cases)
    {
        platform.doubleClickTime = milliseconds;
        // The platform's value is read when a manager is built, so each case needs a new one.
        Make();
        EXPECT_FLOAT_EQ(manager->GetDoubleClickTime(), seconds) << milliseconds;
    }
    ExpectThrowText<std::invalid_argument>([&] { manager->SetDoubleClickTime(0.0f); },
                                           "seconds: Double click times must be positive.");
    ExpectThrowText<std::invalid_argument>([&] { manager->SetHoverTime(-1.0f); },
                                           "seconds: Mouse hover times must be positive.");
    ExpectThrowText<std::invalid_argument>(
        [&] {
            // The order is left, right, top, bottom. Left and right are both 1, so the rectangle
            // has no width although it is 5 high.
            manager->SetDoubleClickRectangle(RectI{1, 1, 0, 5});
        },
        "rectangle: Double click rectangles must not be empty.");
    // The refused calls must leave the old values: 1.0 from the last case, and the default
    // rectangle, which reaches from -2 to 3 in both directions and so is 5 by 5.
    EXPECT_FLOAT_EQ(manager->GetDoubleClickTime(), 1.0f);
    EXPECT_EQ(manager->GetDoubleClickRectangle(), (RectI{-2, 3, -2, 3}));
}

TEST_F(GuiManagerTest, TimerAddedInACallbackRunsInALaterPoll)
{
    Make();
    TimerProbe* first = GC::New<TimerProbe>();
    TimerProbe* second = GC::New<TimerProbe>();
    TimerProbe* third = GC::New<TimerProbe>();
    first->action = [&](GuiManager* sender)
    { sender->AddTimer(TimerCallback::Create<&TimerProbe::OnTimer>(second)); };
    manager->AddTimer(TimerCallback::Create<&TimerProbe::OnTimer>(first));
    // Due in the fifth poll from now. The polls see elapsed times of 0, 0.1, 0.2, 0.2 and 0.3
    // seconds, because the direct PollEvents call below does not move the clock.
    manager->AddTimer(TimerCallback::Create<&TimerProbe::OnTimer>(third), 0.25f);
    ASSERT_TRUE(Frame());
    EXPECT_TRUE(first->calls.empty()) << "the clock has not moved since it was added";
    // The clock moved by 0.1 seconds at the end of the previous frame, which is past the default
    // delay, so the first timer is now due.
    ASSERT_TRUE(Frame());
    ASSERT_EQ(first->calls.size(), 1u);
    EXPECT_TRUE(second->calls.empty()) << "not in the pass that added it";
    // The frame clock moved on at the end of that frame.
    EXPECT_TRUE(manager->PollEvents());
    ASSERT_EQ(second->calls.size(), 1u);
    // The delay that AddTimer uses when none is given. The actual time is a full frame, as timers
    // are checked once per poll.
    EXPECT_FLOAT_EQ(second->calls[0].desired, 0.001f);
    EXPECT_FLOAT_EQ(second->calls[0].actual, 0.1f);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(Frame());
    ASSERT_EQ(third->calls.size(), 1u);
    EXPECT_FLOAT_EQ(third->calls[0].desired, 0.25f);
    // Timers fire once: all three have left the list after their call.
    EXPECT_EQ(manager->GetTimerCount(), 0u);

    ExpectThrowText<ArgumentOutOfRangeException>(
        [&] { manager->AddTimer(TimerCallback::Create<&TimerProbe::OnTimer>(first), -1.0f); },
        "seconds: Must be non-negative.");
    ExpectThrowText<NullPointerException>([&] { manager->AddTimer(nullptr); }, "callback: Must not be null.");
    // The event arguments check both of their values themselves, independently of AddTimer.
    ExpectThrowText<ArgumentOutOfRangeException>([] { TimerEventArgs(-1.0f, 0.0f); },
                                                 "secondsDesired: Must be non-negative.");
    ExpectThrowText<ArgumentOutOfRangeException>([] { TimerEventArgs(0.0f, -0.5f); },
                                                 "secondsActual: Must be non-negative.");
}

TEST_F(GuiManagerTest, PollEventsRefusesToRunInsideItself)
{
    Make();
    TimerProbe* probe = GC::New<TimerProbe>();
    std::string inner;
    // The exception is caught inside the callback, so the outer poll is not disturbed and the
    // frame still succeeds.
    probe->action = [&](GuiManager* sender)
    {
        try
        {
            sender->PollEvents();
        }
        catch (const RuntimeException& error)
        {
            inner = error.what();
        }
    };
    manager->AddTimer(TimerCallback::Create<&TimerProbe::OnTimer>(probe));
    ASSERT_TRUE(Frame());
    // The first frame polls before the clock has moved, so the callback runs in this second one.
    ASSERT_TRUE(Frame());
    EXPECT_EQ(inner, "Cannot call PollEvents recursively.");

    // A failing callback leaves the poll usable.
    probe->action = [](GuiManager*) { throw InvalidOperationException("callback failed"); };
    manager->AddTimer(TimerCallback::Create<&TimerProbe::OnTimer>(probe));
    ASSERT_TRUE(Frame());
    // The callback's exception passes through the poll and RunFrame to the caller. The mark for a
    // running poll must be cleared on that way out, or the call below would be refused as
    // recursive.
    ExpectThrowText<InvalidOperationException>([&] { Frame(); }, "callback failed");
    EXPECT_TRUE(manager->PollEvents());
}

// Sets the key code but no scan code or modifiers, and sends no text with it. A test that needs
// typed text pushes that event itself.
void PushKeyEvent(Uint32 type, SDL_Keycode key)
{
    SDL_Event event{};
    event.type = type;
    event.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushTextEvent(char character)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    // One byte is enough for an ASCII character; the event was zeroed, so the text is already
    // terminated.
    event.text.text[0] = character;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// What changes between two polls (a window that the network poll or a task opens under the
// pointer and focuses) takes the next poll's input, its very first event included: the key, the
// text or the press reaches the new window, not the elements that had the focus and the pointer.
TEST_F(GuiManagerTest, TheFirstInputAfterAChangeReachesWhatChanged)
{
    Make();
    // Places the pointer where the controls below will open. They are 100 x 100 and stay at their
    // default position, so (20, 20) lies inside them.
    PushMouseEvent(SDL_MOUSEMOTION, 20, 20);
    ASSERT_TRUE(Frame());
    struct Case
    {
        const char* event;
        std::function<void()> push;
        std::function<void()> release;
    };
    const Case cases[] = {
        {"key", [] { PushKeyEvent(SDL_KEYDOWN, SDLK_a); }, [] { PushKeyEvent(SDL_KEYUP, SDLK_a); }},
        {"text", [] { PushTextEvent('a'); }, [] {}},
        {"down", [] { PushMouseEvent(SDL_MOUSEBUTTONDOWN, 20, 20); },
         [] { PushMouseEvent(SDL_MOUSEBUTTONUP, 20, 20); }},
    };
    Testing::EventLog log;
    for (const Case& test : cases)
    {
        // Lets the release from the previous case pass before the log is emptied. The controls of
        // earlier cases are still on the desktop with their listeners.
        ASSERT_TRUE(Frame());
        log.lines.clear();
        Control* opened = GC::New<Control>();
        opened->SetWidth(100.0f);
        opened->SetHeight(100.0f);
        opened->SetFlag(Element::AcceptsFocus, true);
        Element::AddChild(manager->GetDesktop(), opened);
        opened->Focus();
        log.Listen(opened->KeyDown(), "key");
        log.Listen(opened->TextInput(), "text");
        log.Listen(opened->MouseDown(), "down");
        test.push();
        ASSERT_TRUE(Frame());
        // One line with the new control's number. A line from an earlier control, or a second one
        // from this control, would make the lists differ.
        EXPECT_EQ(log.lines, (std::vector<std::string>{test.event + std::string(" ") +
                                                       std::to_string(opened->GetId())}));
        // Without the release, the key or button would still be held down when the next case
        // starts.
        test.release();
        ASSERT_TRUE(Frame());
    }
}

TEST_F(GuiManagerTest, TimerOfACollectedTargetIsDropped)
{
    Make();
    // The probe is reachable through the callback alone, which does not keep it alive.
    manager->AddTimer(TimerCallback::Create<&TimerProbe::OnTimer>(GC::New<TimerProbe>()));
    Testing::CollectWithRoots(manager);
    // The collection itself does not shorten the timer list; the entry goes away in a later poll,
    // without a call to the lost target.
    EXPECT_EQ(manager->GetTimerCount(), 1u);
    EXPECT_NO_THROW({
        ASSERT_TRUE(Frame());
        ASSERT_TRUE(Frame());
    });
    EXPECT_EQ(manager->GetTimerCount(), 0u);
}

TEST_F(GuiManagerTest, QuitFadesOutAndStopsTwoFramesAfterTheFadeReachesZero)
{
    Make();
    // Waits until the fade in is complete, so that the fade out starts from 1.0. The limit of 20
    // frames keeps a stuck fade from hanging the test.
    for (int frame = 0; frame < 20 && manager->GetFadeLevel() < 1.0f; ++frame)
        ASSERT_TRUE(Frame());
    ASSERT_EQ(manager->GetFadeLevel(), 1.0f);

    manager->RequestQuit();
    int frame = 0;
    while (manager->GetFadeLevel() > 0.0f)
    {
        ASSERT_TRUE(Frame());
        ASSERT_LT(++frame, 20);
    }
    // A frame is 0.1 seconds long, so about ten are needed for the way from 1 to 0. The limits of
    // 5 and 20 leave room for rounding.
    EXPECT_GE(frame, 5) << "the fade takes a second of frame time";
    // The frame after the fade has reached zero still succeeds. The one after it reports the end,
    // and polling reports the same from then on.
    EXPECT_TRUE(Frame());
    EXPECT_FALSE(Frame());
    EXPECT_FALSE(manager->PollEvents());
}

TEST_F(GuiManagerTest, CancelQuitFadesBackIn)
{
    Make();
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(Frame());
    manager->RequestQuit();
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    // The first of the five frames has no step yet, so four steps of 0.1 raise the fade to 0.4,
    // and the two frames after the request take it down to 0.2.
    EXPECT_FLOAT_EQ(manager->GetFadeLevel(), 0.2f);
    manager->CancelQuit();
    for (int frame = 0; frame < 20 && manager->GetFadeLevel() < 1.0f; ++frame)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(manager->GetFadeLevel(), 1.0f);
}

TEST_F(GuiManagerTest, LongFrameIsCappedForUpdateButNotForTheSoundPump)
{
    Make();
    SoundSystem::Initialize();
    if (!SoundSystem::HasContext())
    {
        // The sound system is released on this path too, since the clean-up at the end of the test
        // is not reached.
        SoundSystem::Release();
        GTEST_SKIP() << "no OpenAL device";
    }
    auto* sound = GC::New<StepRecordingSound>();
    sound->SetKeep();
    manager->GetSoundManager()->AddSound(sound, 0.0f, 0.0f, 0.0f);
    TimerProbe* probe = GC::New<TimerProbe>();
    manager->Update.Subscribe<&TimerProbe::OnTimer>(probe);

    ASSERT_TRUE(Frame());
    // The 3 seconds become the step of the next frame, so the values are compared after one more
    // call.
    ASSERT_TRUE(Frame(3000));
    const float before = manager->GetFadeLevel();
    ASSERT_TRUE(Frame());
    ASSERT_GE(sound->steps.size(), 3u);
    EXPECT_FLOAT_EQ(sound->steps.back(), 3.0f);
    // The update event and the fade get at most 0.2 seconds, while the sound manager gets the real
    // 3 seconds. The fade is at about 0.1 before that frame, so the step is not cut off by its
    // upper limit of 1.
    EXPECT_FLOAT_EQ(probe->calls.back().actual, 0.2f);
    EXPECT_FLOAT_EQ(probe->calls.back().desired, 0.0f);
    EXPECT_FLOAT_EQ(manager->GetFadeLevel() - before, 0.2f);

    manager->GetSoundManager()->Update(0.0f);
    // The manager and the sound must be collected before the sound system they use is released, so
    // both pointers are dropped and the collection runs without roots.
    manager = nullptr;
    sound = nullptr;
    Testing::CollectWithRoots();
    SoundSystem::Release();
}

TEST_F(GuiManagerTest, OrthoProjectionMapsTheScreen)
{
    Make();
    ASSERT_EQ(manager->GetScreenRectangleF(), (RectF{0, 800, 0, 600}));
    GLContext& context = GLContext::Require();
    manager->PushOrthoProjection(false);
    Matrix4 m = context.GetMatrix(GLContext::kProjection);
    // The matrix is stored by columns, with the translation in 12 and 13. The scales are 2 / 800 =
    // 0.0025 and -2 / 600 = -1 / 300, so x 800 becomes 800 * 0.0025 - 1 = 1, and y 0 becomes 1,
    // the top edge.
    EXPECT_FLOAT_EQ(m[0], 0.0025f);
    EXPECT_FLOAT_EQ(m[5], static_cast<float>(-1.0 / 300.0));
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[13], 1.0f);
    EXPECT_FLOAT_EQ(m[10], -1.0f);
    EXPECT_FLOAT_EQ(m[15], 1.0f);
    EXPECT_FLOAT_EQ(m[1] + m[4] + m[14], 0.0f);
    manager->PopProjection();
    manager->PushOrthoProjection(true);
    m = context.GetMatrix(GLContext::kProjection);
    // With true the vertical axis is turned over: y 0 becomes -1 and y 600 becomes 1.
    EXPECT_FLOAT_EQ(m[5], static_cast<float>(1.0 / 300.0));
    EXPECT_FLOAT_EQ(m[13], -1.0f);
    manager->PopProjection();
}

TEST_F(GuiManagerTest, CursorAnimationFollowsItsPlayTime)
{
    Make();
    EXPECT_EQ(manager->GetCursorName(), "Default");
    manager->SetCursor("Strip");
    MouseCursor* cursor = manager->GetCursor();
    // Turns the phase, a share of the play time, into one of the 4 frames. The limit of 3 keeps a
    // phase of exactly 1 in range.
    const auto frame = [&] { return std::min(3, static_cast<int>(manager->GetCursor()->GetPhase() * 4)); };
    EXPECT_EQ(frame(), 0);
    manager->AdvanceCursors(1.0f);
    // One second of the two seconds of play time is a phase of 0.5, and 0.5 * 4 gives frame 2.
    // Another second completes the round and leads back to frame 0.
    EXPECT_EQ(frame(), 2);
    manager->SetCursor("Strip");
    EXPECT_EQ(manager->GetCursor(), cursor) << "the same name keeps the cursor and its phase";
    manager->AdvanceCursors(1.0f);
    EXPECT_EQ(frame(), 0);
    manager->BeginWait();
    EXPECT_TRUE(manager->IsWaiting());
    EXPECT_EQ(manager->GetCursorName(), "Wait");
    manager->EndWait();
    // Ending the wait leads back to the default cursor, not to the Strip that was set before it
    // began.
    EXPECT_EQ(manager->GetCursorName(), "Default");
}

TEST_F(GuiManagerTest, CursorWithoutItsImageDrawsNothingAndIsReportedOnce)
{
    std::string cursors = kCursors;
    // The path is 26 characters long and its first occurrence is the Default entry. Wait keeps its
    // image.
    cursors.replace(cursors.find("Gui/Art/Cursors/Square.png"), 26, "Gui/Art/Cursors/Gone.png");
    data.WriteFile("Gui/Cursors.xml", cursors);
    EXPECT_EQ(Count(Make(), "Cursor 'Default': File 'Gui/Art/Cursors/Gone.png' was not found.\n"), 1);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(Frame());
    manager->SetCursor("Unnamed");
    manager->SetCursor("Missing");
    manager->SetCursor("Unnamed");
    manager->SetCursor("Default");
    const std::string reports = testing::internal::GetCapturedStderr();
    // Default was already reported while the manager was built, so it adds nothing here. Unnamed
    // is set twice and reported once, which together with Missing makes two.
    EXPECT_EQ(Count(reports, "Cursor '"), 2) << reports;
    EXPECT_EQ(Count(reports, "Cursor 'Unnamed' names no image.\n"), 1) << reports;
    EXPECT_EQ(Count(reports, "Cursor 'Missing': File 'Gui/Art/Cursors/Missing.png' was not found.\n"), 1)
        << reports;

    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), 50, 40);
    for (int frame = 0; frame < 12; ++frame)
        ASSERT_TRUE(manager->RunFrame(true));
    const std::vector<std::uint32_t> pixels = ReadFrame(*window);
    // The mask leaves out alpha, so the check is that no colour was drawn anywhere, whatever the
    // alpha of the empty screen is.
    for (std::uint32_t pixel : pixels)
        ASSERT_EQ(pixel & 0x00FFFFFFu, 0u);
}

TEST_F(GuiManagerTest, MouseIsCapturedOnlyAcrossADragAndARefusalIsReportedOnce)
{
    Make();
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    // Frames without a drag must not even ask the platform for a capture.
    EXPECT_TRUE(platform.captures.empty());

    testing::internal::CaptureStderr();
    manager->SetDragObject(GC::New<Testing::SilentDragObject>("Strip"), false);
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    manager->SetDragObject(nullptr, false);
    // The frame in which the drag ended still holds the capture; the next lets it go.
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    const std::string output = testing::internal::GetCapturedStderr();
    // A single request although the drag lasted two frames and the first was refused: the refusal
    // is not retried in the next frame. The release is refused as well, yet the message appears
    // once.
    EXPECT_EQ(platform.captures, (std::vector<bool>{true, false}));
    EXPECT_EQ(Count(output, "Capture refused.\n"), 1) << output;
}

TEST_F(GuiManagerTest, FrameDrawsTheCursorAtThePointerAndFadesIn)
{
    Make();
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), 50, 40);
    std::vector<int> reds;
    for (int frame = 0; frame < 14; ++frame)
    {
        ASSERT_TRUE(Frame());
        // (52, 42) lies inside the square, which covers x 49 to 56 and y 39 to 46, so its red
        // shows how far the fade has come.
        reds.push_back(static_cast<int>(At(ReadFrame(*window), 52, 42) & 0xFF));
    }
    EXPECT_EQ(manager->GetFadeLevel(), 1.0f);
    for (std::size_t i = 1; i < reds.size(); ++i)
        EXPECT_GE(reds[i], reds[i - 1]) << "frame " << i;
    EXPECT_LT(reds[1], 64);
    DumpFrame(*window);
    const std::vector<std::uint32_t> pixels = ReadFrame(*window);
    // Hot spot (1, 1) of the 8 x 8 square on the pointer.
    for (std::int32_t y = 39; y < 47; ++y)
        for (std::int32_t x = 49; x < 57; ++x)
            ASSERT_EQ(At(pixels, x, y), kCursorColor) << x << ", " << y;
    // These three pixels lie directly left of, right of and below the square, so a picture that is
    // shifted or too large is noticed.
    EXPECT_EQ(At(pixels, 48, 40) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(At(pixels, 57, 40) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(At(pixels, 50, 47) & 0x00FFFFFFu, 0u);
}

TEST_F(GuiManagerTest, FormatListJoinsNamesInTheLanguage)
{
    SetLang("C.UTF-8");
    Make();
    const std::vector<std::u16string> five = {u"A", u"B", u"C", u"D", u"E"};
    struct Case
    {
        std::vector<std::u16string> names;
        std::uint32_t maxShown;
        std::u16string expected;
    };
    // When names have to be left out, one place goes to the count: with a limit of 3, five names
    // show two and 5 - 2 = 3 others. Two names are shown in full even with a limit of 1. The
    // largest limit must behave like no limit and not overflow.
    const Case cases[] = {
        {{}, 3, u""},
        {{u"A"}, 3, u"A"},
        {{u"A", u"B"}, 1, u"A and B"},
        {five, 3, u"A, B and 3 others"},
        {five, 5, u"A, B, C, D and E"},
        {five, 0xFFFFFFFFu, u"A, B, C, D and E"},
        // A name that holds a placeholder stays as it is.
        {{u"x{B}", u"y"}, 3, u"x{B} and y"},
        {{u"x{B}", u"{A}", u"z"}, 3, u"x{B}, {A} and z"},
        // Showing none is taken as showing one.
        {{u"A", u"B", u"C"}, 0, u" and 3 others"},
        {{u"A", u"B", u"C"}, 1, u" and 3 others"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->FormatList(c.names, c.maxShown), c.expected);
    EXPECT_EQ(manager->FormatList(five), u"A, B, C, D and E");
}

TEST_F(GuiManagerTest, CursiveFontsUseTheirOwnFaceAndScale)
{
    Make();
    FontSize* plain = manager->GetFont(12, "Sans");
    EXPECT_EQ(plain, manager->GetFontFace("Sans")->GetSize(12));
    // The short name and the file path lead to the same face object, so comparing pointers is
    // enough here and below.
    EXPECT_EQ(manager->GetFontFace("Sans"), manager->GetFontFace("Gui/Fonts/DejaVuSans.ttf"));

    // Built directly because Make() leaves the cursive fonts off. 12 * 1.1 is 13.2, and whole
    // sizes are used, which gives the 13 below.
    manager = GC::New<GuiManager>(fileSystem, window, 1.0f, nullptr, nullptr, nullptr, true);
    // "Cursive.Sans" names the serif face with the scale 1.1: 12 points become 13.
    EXPECT_EQ(manager->GetFont(12, "Sans"), manager->GetFontFace("Cursive.Sans")->GetSize(13));
    EXPECT_EQ(manager->GetFontFace("Cursive.Sans"), manager->GetFontFace("Gui/Fonts/DejaVuSerif.ttf"));
    // Without a cursive entry the plain face keeps its size.
    EXPECT_EQ(manager->GetFont(12, "Gui/Fonts/DejaVuSans.ttf"),
              manager->GetFontFace("Gui/Fonts/DejaVuSans.ttf")->GetSize(12));
    ExpectThrowText<NullPointerException>([&] { manager->GetFont(nullptr, "Font", "Font Size"); },
                                          "node: Must not be null.");
    // The form that takes a path must give the same font as finding the document first and passing
    // it in.
    EXPECT_EQ(manager->GetStyleFont("Gui/Styles/Body.xml", "Font", "Font Size"),
              manager->GetFont(manager->FindStorage("Gui/Styles/Body.xml"), "Font", "Font Size"));
}

TEST_F(GuiManagerTest, StockBlitters)
{
    Make();
    EXPECT_EQ(manager->GetBlitter(Matrix4::Identity()), manager->GetStandardOperation());
    EXPECT_EQ(manager->GetAlphaBlitter(1.0f), manager->GetShadowBlitter());
    // An alpha above 1 is treated as 1 and so leads to the same stock blitter.
    EXPECT_EQ(manager->GetAlphaBlitter(2.0f), manager->GetShadowBlitter());
    RenderOperation* half = manager->GetAlphaBlitter(0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_NE(half, manager->GetShadowBlitter());
    EXPECT_FLOAT_EQ(manager->GetShadowAlpha(), GLContext::IsUsingSrgb() ? 0.46871f : 0.25f);
    for (RenderOperation* stock : {manager->GetHalfBlitter(), manager->GetDefaultBlitter(),
                                   manager->GetOutlineBlitter(), manager->GetShadowBlitter()})
    {
        ASSERT_NE(stock, nullptr);
        EXPECT_NE(stock, manager->GetStandardOperation());
    }
}

TEST_F(GuiManagerTest, EachColourMatrixGivesOneBlitterMadeOnce)
{
    Make();
    // The stock blitters answer for their own matrices.
    EXPECT_EQ(manager->GetBlitter(ColorMatrix::UniformScale(0.5f)), manager->GetHalfBlitter());
    EXPECT_EQ(manager->ShadowBlitterForFactor(1.0f), manager->GetShadowBlitter());

    RenderOperation* tint = manager->GetTintBlitter(0.5f, 0.6f, 0.7f, 0.8f);
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(manager->GetTintBlitter(0.5f, 0.6f, 0.7f, 0.8f), tint);
    // Differs from the matrix above in the last factor alone, which must be enough for a blitter
    // of its own.
    EXPECT_NE(manager->GetTintBlitter(0.5f, 0.6f, 0.7f, 0.9f), tint);
    RenderOperation* faded = manager->GetAlphaBlitter(0.5f);
    EXPECT_EQ(manager->GetAlphaBlitter(0.5f), faded);
    // The two methods arrive at the same matrix for 0.5 and share one blitter, as the search goes
    // by matrix and not by method.
    EXPECT_EQ(manager->ShadowBlitterForFactor(0.5f), faded);
    RenderOperation* quarter = manager->GetBlitter(ColorMatrix::UniformScale(0.25f));
    EXPECT_EQ(manager->GetBlitter(ColorMatrix::UniformScale(0.25f)), quarter);

    // A run of ever new matrices, as a fade makes, pushes out the least recently used of the
    // others but never a stock one.
    for (int step = 1; step <= 300; ++step)
        manager->GetAlphaBlitter(static_cast<float>(step) / 1000.0f);
    // The stock blitters are still found after 300 new matrices. The tint and the quarter are not
    // compared again, since they may have been pushed out by then.
    EXPECT_EQ(manager->GetBlitter(ColorMatrix::UniformScale(0.5f)), manager->GetHalfBlitter());
    EXPECT_EQ(manager->GetAlphaBlitter(1.0f), manager->GetShadowBlitter());
    EXPECT_EQ(manager->GetAlphaBlitter(0.3f), manager->GetAlphaBlitter(0.3f));
}

TEST_F(GuiManagerTest, AGuiWithoutSoundPlaysNothing)
{
    // Only the screen and the painter: no sound manager and no settings.
    auto* bare = GC::New<GuiManager>(window, 1.0f);
    ASSERT_EQ(bare->GetSoundManager(), nullptr);
    // Must return quietly although there is no sound manager to hand the name to.
    bare->PlaySound("Sounds/Click.wav");
    EXPECT_EQ(bare->GetDefaultClickSound(), "");
    bare->PlayClickSound();
}

TEST_F(GuiManagerTest, PrecacheKeepsTheListedDocuments)
{
    // An array is stored as a length and numbered entries. The entry names a folder, and the
    // documents in it are loaded. The file has to exist before Make(), because precaching is part
    // of the start-up.
    data.WriteFile("Gui/Precache.xml", R"(<?xml version="1.0" encoding="utf-8" standalone="yes" ?>
<Object>
  <Integers><Integer Key="string-array:Object.Length" Value="1" /></Integers>
  <Strings><String Key="Object[0]" Value="Gui/Styles" /></Strings>
</Object>
)");
    SetLang("C.UTF-8");
    const std::string written = Make();
    EXPECT_NE(written.find("Precaching Gui/Styles \n\n"), std::string::npos) << written;
    // Set to zero after the start-up, so an open counted from here on would mean that the document
    // had not been kept.
    counting->opens = 0;
    EXPECT_NE(manager->GetStorage("Gui/Styles/Title.xml"), nullptr);
    EXPECT_EQ(counting->opens, 0) << "already loaded";
}

TEST_F(GuiManagerTest, QuickAccessItemsDrawAndHitTestTheirImage)
{
    Make();
    class Item final : public QuickAccessItem
    {
    public:
        using QuickAccessItem::QuickAccessItem;
        // The static methods tested below are given their image as an argument, so the item needs
        // none of its own.
        Image* GetImage() override { return nullptr; }
        std::size_t GetSize() const override { return sizeof(Item); }
    };
    Item* item = GC::New<Item>(manager);
    EXPECT_EQ(item->GetBlitter(1.0f), manager->GetStandardOperation());
    Image* image = manager->GetImage("Gui/Art/a.png");
    // 40 wide and 20 high. The 8 x 8 image is centred in it at its own size and covers x 116 to
    // 123 and y 106 to 113, so the first point below hits it and the other two, though inside the
    // area, miss.
    const RectI area{100, 140, 100, 120};
    EXPECT_TRUE(QuickAccessItem::HitTestImage(image, PointI{120, 110}, area));
    EXPECT_FALSE(QuickAccessItem::HitTestImage(image, PointI{105, 110}, area));
    EXPECT_FALSE(QuickAccessItem::HitTestImage(image, PointI{120, 119}, area));

    // No frame has been run here, so the test clears the buffer and sets the projection itself
    // before it draws.
    GLContext::Require().ClearTransparent();
    manager->PushOrthoProjection(false);
    // DrawAt fills this in with the item's blitter, so that a caller can keep it for the next
    // drawing.
    RenderOperation* slot = nullptr;
    QuickAccessItem::DrawAt(item, slot, image, 1.0f, manager->GetPainter(), area);
    manager->PopProjection();
    EXPECT_EQ(slot, manager->GetStandardOperation());
    const std::vector<std::uint32_t> pixels = ReadFrame(*window);
    EXPECT_EQ(At(pixels, 120, 110), Rgba(0, 255, 0, 255));
    EXPECT_EQ(At(pixels, 115, 110) & 0x00FFFFFFu, 0u);
}

TEST_F(GuiManagerTest, IconHoldersLoadThroughTheManager)
{
    Make();
    ExpectThrowText<NullPointerException>(
        [] { GC::New<ManagerIconHolder>(static_cast<GuiManager*>(nullptr)); }, "manager: Must not be null.");
    ManagerIconHolder* holder = GC::New<ManagerIconHolder>(manager);
    // A holder made from an element finds the manager through that element.
    EXPECT_EQ(GC::New<ManagerIconHolder>(static_cast<Element*>(manager->GetDesktop()))->GetManager(),
              manager);
    ExpectThrowText<NullPointerException>([] { GC::New<ManagerIconHolder>(static_cast<Element*>(nullptr)); },
                                          "element: Must not be null.");
    EXPECT_EQ(holder->GetIconBlitter(), manager->GetStandardOperation());
    holder->SetIcon("Gui/Art/a.png");
    Image* image = manager->GetImage("Gui/Art/a.png");
    EXPECT_EQ(holder->GetIconImage(), image);
    EXPECT_EQ(holder->GetIconWidth(), static_cast<float>(image->GetWidth()));
    ExpectThrowText<FileNotFoundException>([&] { holder->SetIcon("Gui/Art/none.png"); },
                                           "File 'Gui/Art/none.png' was not found.");
    // A failed load leaves the previous icon in place.
    EXPECT_EQ(holder->GetIconImage(), image);
    // The last two numbers are width and height. A width of 3 is taken as given, while a height of
    // 0 stands for the image's own height.
    holder->SetIconImage(image, 1.0f, 2.0f, 3.0f, 0.0f);
    EXPECT_EQ(holder->GetIconWidth(), 3.0f);
    EXPECT_EQ(holder->GetIconHeight(), static_cast<float>(image->GetHeight()));
    // An empty path removes the icon without a file lookup error, and the width falls back to 0.
    holder->SetIcon("");
    EXPECT_EQ(holder->GetIconImage(), nullptr);
    EXPECT_EQ(holder->GetIconWidth(), 0.0f);
}

TEST_F(GuiManagerTest, TextStylesGiveTheFontOfTheirFile)
{
    Make();
    TextStyle* style = manager->CreateTextStyle("Title");
    EXPECT_EQ(style->GetName(), "Title");
    EXPECT_EQ(style->GetPath(), "Gui/Styles/Title.xml");
    EXPECT_EQ(style->GetStyleObject(), manager->GetStorage("Gui/Styles/Title.xml"));
    EXPECT_EQ(style->GetFont(), manager->GetFont(14, "Sans Bold"));
    // Styles are not cached by name, so two requests give two objects.
    EXPECT_NE(manager->CreateTextStyle("Title"), style);
    // Both calls are inside the check, so the test does not say which of them notices the missing
    // file.
    EXPECT_THROW(manager->CreateTextStyle("Missing")->GetFont(), FileNotFoundException);
    ExpectThrowText<NullPointerException>([] { GC::New<TextStyle>(nullptr, "Title"); },
                                          "##variable: Must not be null.");
}

TEST_F(GuiManagerTest, FrameTakesTheCursorOfTheInnermostHoveredElementThatNamesOne)
{
    Make();
    Desktop* desktop = manager->GetDesktop();
    auto* named = GC::New<CursorControl>("Strip");
    named->SetWidth(100.0f);
    named->SetHeight(100.0f);
    Element::AddChild(desktop, named);
    auto* container = GC::New<ContainerControl>();
    container->SetWidth(100.0f);
    container->SetHeight(100.0f);
    container->SetPosition(PointF{200.0f, 0.0f});
    Element::AddChild(desktop, container);
    auto* inner = GC::New<CursorControl>("Wait");
    inner->SetWidth(20.0f);
    inner->SetHeight(20.0f);
    Element::AddChild(container, inner);
    auto* unnamed = GC::New<CursorControl>("");
    unnamed->SetWidth(20.0f);
    unnamed->SetHeight(20.0f);
    unnamed->SetPosition(PointF{50.0f, 50.0f});
    Element::AddChild(container, unnamed);
    // The expected cursor for a point. An empty name marks the point over the unnamed control,
    // where Default is expected.
    struct Case
    {
        float x;
        float y;
        const char* cursor;
    };
    // The named control covers 0 to 100 in both directions, and the container x 200 to 300. Inside
    // it, the Wait control reaches from (200, 0) to (220, 20) and the unnamed one from (250, 50)
    // to (270, 70).
    const Case cases[] = {
        {10, 10, "Strip"}, {210, 10, "Wait"}, {260, 60, ""}, {500, 500, "Default"}, {50, 50, "Strip"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cursor);
        SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), int(c.x), int(c.y));
        // The X server reports the move in its own time.
        for (int frame = 0; frame < 200 && manager->GetMousePosition() != PointF{c.x, c.y}; ++frame)
        {
            ASSERT_TRUE(Frame());
            SDL_Delay(1);
        }
        ASSERT_EQ(manager->GetMousePosition(), (PointF{c.x, c.y}));
        // One more frame after the position has arrived, so that the cursor is chosen with the new
        // position known.
        ASSERT_TRUE(Frame());
        // Nothing under (260, 60) names a cursor before the desktop.
        EXPECT_EQ(manager->GetCursorName(), *c.cursor ? c.cursor : "Default");
    }
    manager->BeginWait();
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), 10, 10);
    // The old and the new pointer position both lie over the Strip control, so the result does not
    // depend on when the move arrives: waiting wins over the hovered element.
    ASSERT_TRUE(Frame());
    EXPECT_EQ(manager->GetCursorName(), "Wait");
}

TEST_F(GuiManagerTest, IdleFramesNeitherMeasureNorArrange)
{
    Make();
    int measures = 0;
    int arranges = 0;
    Desktop* desktop = manager->GetDesktop();
    ManagerIconHolder* group = GC::New<ManagerIconHolder>(manager);
    for (int i = 0; i < 4; ++i)
    {
        // Four windows with three children each share the two counters, 16 in total. The last
        // window belongs to a group and is maximized, so the grouped case is part of the tree too.
        // The local name hides the fixture's window inside the loop.
        auto* window = GC::New<CountingWindow>(i == 3 ? group : nullptr, i == 3,
                                               Color::FromArgb(255, 0, 0, 0), measures, arranges);
        window->SetWidth(50.0f);
        window->SetHeight(50.0f);
        window->SetPosition(PointF{60.0f * float(i), 0.0f});
        Element::AddChild(desktop, window);
        for (int j = 0; j < 3; ++j)
        {
            auto* child =
                GC::New<CountingWindow>(nullptr, false, Color::FromArgb(255, 0, 0, 0), measures, arranges);
            child->SetWidth(10.0f);
            child->SetHeight(10.0f);
            Element::AddChild(window, child);
        }
    }
    desktop->SetActiveWindowGroup(nullptr);
    ASSERT_TRUE(Frame());
    EXPECT_GT(measures, 0);
    EXPECT_GT(arranges, 0);
    // The first frame did the layout that is due. The five frames after it still move the clock
    // and the fade, and neither may cause another pass.
    const int firstMeasures = measures;
    const int firstArranges = arranges;
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(measures, firstMeasures);
    EXPECT_EQ(arranges, firstArranges);
}

TEST_F(GuiManagerTest, DesktopShowsOneGroupAtATimeAndTheDraggedImageFollowsThePointer)
{
    const std::uint32_t wallBlue = Rgba(0, 0, 255, 255);
    const std::uint32_t formRed = Rgba(200, 0, 0, 255);
    const std::uint32_t windowGreen = Rgba(0, 200, 0, 255);
    const std::uint32_t iconMagenta = Rgba(255, 0, 255, 255);
    const std::uint32_t dragYellow = Rgba(255, 255, 0, 255);
    // Written before the manager asks for the images, because a path that was once missing is
    // remembered as missing.
    WriteImage("Gui/Art/Wall.png", 40, 20, wallBlue);
    WriteImage("Gui/Art/Group.png", 8, 8, iconMagenta);
    WriteImage("Gui/Art/Drag.png", 32, 32, dragYellow);
    Make();
    Desktop* desktop = manager->GetDesktop();
    manager->SetWallpaper(manager->GetImage("Gui/Art/Wall.png"));
    int measures = 0;
    int arranges = 0;
    auto* ungrouped =
        GC::New<CountingWindow>(nullptr, false, Color::FromArgb(255, 0, 200, 0), measures, arranges);
    ungrouped->SetWidth(200.0f);
    ungrouped->SetHeight(100.0f);
    ungrouped->SetPosition(PointF{300.0f, 200.0f});
    Element::AddChild(desktop, ungrouped);
    ManagerIconHolder* group = GC::New<ManagerIconHolder>(manager);
    group->SetIcon("Gui/Art/Group.png");
    auto* form = GC::New<CountingWindow>(group, true, Color::FromArgb(255, 200, 0, 0), measures, arranges);
    form->SetStretch(true);
    Element::AddChild(desktop, form);

    // Moves the pointer away from the points checked below, so that the cursor does not cover
    // them.
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), 700, 550);
    // Eleven steps of 0.1 seconds complete the fade in, which the exact colour comparisons need.
    for (int frame = 0; frame < 12; ++frame)
        ASSERT_TRUE(Frame());
    std::vector<std::uint32_t> pixels = ReadFrame(*window);
    // The group's maximized form covers everything but the switch, which shows the group's icon
    // around (12, 12): its 8 x 8 picture from (9, 7).
    EXPECT_EQ(At(pixels, 400, 250), formRed);
    EXPECT_EQ(At(pixels, 100, 50), formRed);
    EXPECT_EQ(At(pixels, 9, 7), iconMagenta);
    // The opposite corner of the icon, 9 + 7 and 7 + 7. The next check is the pixel just left of
    // the icon, where the form must show.
    EXPECT_EQ(At(pixels, 16, 14), iconMagenta);
    EXPECT_EQ(At(pixels, 8, 7), formRed);

    // A click on the switch shows the ungrouped desktop: the window over the wallpaper, which is
    // fitted into 800 x 600 (800 x 400 from y 100) and centred.
    PushMouseEvent(SDL_MOUSEMOTION, 5, 5);
    PushMouseEvent(SDL_MOUSEBUTTONDOWN, 5, 5);
    PushMouseEvent(SDL_MOUSEBUTTONUP, 5, 5);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(desktop->GetActiveWindowGroup(), nullptr);
    SDL_WarpMouseInWindow(SDL_GL_GetCurrentWindow(), 600, 420);
    // The warp moves the real pointer, but the X server reports it in its own time. The pushed
    // event brings the same position into the next poll.
    PushMouseEvent(SDL_MOUSEMOTION, 600, 420);
    manager->SetDragObject(GC::New<PictureDragObject>(manager->GetImage("Gui/Art/Drag.png"), 2.0f), false);
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    DumpFrame(*window);
    pixels = ReadFrame(*window);
    EXPECT_EQ(At(pixels, 400, 250), windowGreen);
    // The window covers x 300 to 499, so this is the first pixel to its left and shows the
    // wallpaper.
    EXPECT_EQ(At(pixels, 299, 250), wallBlue);
    EXPECT_EQ(At(pixels, 100, 101), wallBlue);
    // The wallpaper covers y 100 to 499. The strips above and below it stay black.
    EXPECT_EQ(At(pixels, 100, 98) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(At(pixels, 100, 501) & 0x00FFFFFFu, 0u);
    // (12, 10) was inside the group's icon before the click, so the switch now shows something
    // else.
    EXPECT_NE(At(pixels, 12, 10), iconMagenta);
    // The 32 x 32 picture at scale 2 covers 16 x 16 from the pointer; the drag cursor's 8 x 8
    // square sits over its top left from (599, 419).
    EXPECT_EQ(At(pixels, 610, 430), dragYellow);
    EXPECT_EQ(At(pixels, 615, 435), dragYellow);
    // The dragged picture ends at (615, 435); x 616 and y 436 are the first positions beyond it.
    EXPECT_EQ(At(pixels, 616, 430), wallBlue);
    EXPECT_EQ(At(pixels, 610, 436), wallBlue);
    // This point lies in both the dragged picture and the cursor's square, so it shows that the
    // cursor is drawn last.
    EXPECT_EQ(At(pixels, 600, 420), kCursorColor);
}

} // namespace
} // namespace Corvanth
