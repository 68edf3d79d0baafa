// The login menu, the settings menu, the parental controls and the help window in the whole
// client: one menu at a time, each button closing it, the settings preview and what "OK" stores,
// the parental controls up to the next character login, and the help window's buttons.

#include "LoginTestSupport.h"
#include "client/ClientSettings.h"
#include "client/OpenWithShell.h"
#include "client/ParentalControlSettings.h"
#include "client/ResolutionList.h"
#include "client/WebServiceSettings.h"
#include "client/forms/menus/ChatLogForm.h"
#include "client/forms/menus/LoginMenuForm.h"
#include "client/forms/menus/ParentalControlsForm.h"
#include "client/forms/menus/SettingsMenuForm.h"
#include "core/Text.h"
#include "core/system/ExternalProcess.h"
#include "core/system/RegistryKey.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/CheckBox.h"
#include "gui/controls/Form.h"
#include "gui/controls/HScrollBar.h"
#include "gui/controls/RadioBox.h"
#include "media/sound/BufferedSound.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBuffer.h"
#include "media/sound/SoundManager.h"
#include "media/sound/SoundSystem.h"
#include "net/wire/GameChannels.h"
#include "platform/window/SdlDriver.h"
#include "support/RecordingLauncher.h"
#include "support/TempDir.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Each test runs the whole client through a harness, starting at the account login, and presses
// its buttons by name. StartWith lays fake displays under the client before it starts. After a
// press, RunUntil waits for the window state that press should bring about, and lambdas passed to
// Call then inspect windows, settings and sounds through the GuiManager. Results are also read
// from the registry key, a recording launcher that stands in for the browser opener, and the
// packets the test server received. TearDown stops the client before the fakes are taken away.
constexpr int kCharacterChannel = kChannelCharacterLogin;

// One display whose desktop size and mode list come from the test, so the resolutions on offer do
// not depend on the machine that runs it.
class ListedDisplays final : public DisplayQuery
{
public:
    DisplayMode desktop{1920, 1080};
    std::vector<DisplayMode> modes;

    int GetDisplayCount() override { return 1; }
    int GetDesktopMode(DisplayMode& mode) override
    {
        mode = desktop;
        return 0;
    }
    int GetModeCount() override { return static_cast<int>(modes.size()); }
    // The index is not checked: it must be at least 0 and below GetModeCount(), so 0 to 4 for a
    // list of five modes.
    int GetMode(int index, DisplayMode& mode) override
    {
        mode = modes[static_cast<std::size_t>(index)];
        return 0;
    }
};

// The client with the displays injected, at the account login.
class MenusDisplayTest : public testing::Test
{
protected:
    // The displays must be filled and installed before Start, so that the client finds them from
    // its first frame. A failed ASSERT in here returns only from this helper, which is why callers
    // wrap it in ASSERT_NO_FATAL_FAILURE when they must not go on.
    void StartWith(DisplayMode desktop, std::vector<DisplayMode> modes)
    {
        displays.desktop = desktop;
        displays.modes = std::move(modes);
        SdlDriver::SetDisplayQuery(&displays);
        harness.Start({"-name", "guest"});
        ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    }
    void TearDown() override
    {
        // The client has to end, with exit code 0, while the fake displays are still installed.
        // The two pointers cleared afterwards are shared by the process, so a later test would
        // otherwise inherit them.
        EXPECT_EQ(harness.Stop(), 0);
        SdlDriver::SetDisplayQuery(nullptr);
        SetShellLauncher(nullptr);
    }

    // Takes the address of a getter such as GetMenuSettingsMonitor and deduces the monitor's type
    // from it. The result is dereferenced unchecked, so the getter must return a monitor even
    // while its window is closed.
    template <typename Monitor>
    bool IsOpen(Monitor* (*getter)(GuiManager*))
    {
        return harness.Call([getter](GuiManager* manager) { return getter(manager)->IsOpen(); });
    }
    // Through the account login's "Menu" button, then the login menu's button.
    void OpenFromLoginMenu(const std::string& button)
    {
        // The second press needs the menu's own buttons, so it waits until the menu is open.
        // Waiting for the menu to close again shows that the press was handled before the caller
        // looks at the result.
        harness.Click("Menu");
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetLoginMenuMonitor(manager)->IsOpen(); }));
        harness.Click(button);
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetLoginMenuMonitor(manager)->IsOpen(); }))
            << button;
    }
    // Closes a window without pressing its "OK", which is how the tests reach the path that
    // discards changes. The getter may return null when no window is shown; then nothing happens.
    void Close(Form* (*window)(GuiManager*))
    {
        harness.Call(
            [window](GuiManager* manager)
            {
                if (Form* form = window(manager))
                    form->RequestCloseIfAttached();
            });
    }
    // These two give both windows the same function type, returning a plain Form*, so that Close
    // can take either.
    static Form* SettingsWindow(GuiManager* manager) { return GetMenuSettingsMonitor(manager)->GetWindow(); }
    static Form* ParentalWindow(GuiManager* manager) { return GetParentalControlsMonitor(manager)->GetWindow(); }

    // Declared before the harness and therefore destroyed after it: the client holds a pointer to
    // this object through SdlDriver.
    ListedDisplays displays;
    ClientHarness harness;
};

// Closes the shown windows whose layout has a control of that name; how many.
int CloseWindowsWith(GuiManager* manager, const std::string& control)
{
    int closed = 0;
    Desktop* desktop = manager->GetDesktop();
    // Counts down because closing a form may take it out of the desktop's children. With windows
    // at 0, 1 and 2, removing 2 leaves 0 and 1 where they were; counting up, removing 0 would move
    // the next one into the place just visited and skip it.
    for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
    {
        auto* form = dynamic_cast<Form*>(desktop->GetChild(index));
        const WindowController* controller = GetFormController(form);
        // Children that are not forms, and forms without a controller, are passed over. A window
        // is recognised only by a control its layout contains.
        if (form != nullptr && controller != nullptr && controller->FindControl(control) != nullptr)
        {
            form->Close();
            ++closed;
        }
    }
    return closed;
}

// The help window is known by its "Fighting" button. Several may be open at once, so the count
// serves as the check while the call clears them away.
int CloseHelpWindows(GuiManager* manager)
{
    return CloseWindowsWith(manager, "Fighting");
}

// Answers one name from a folder and leaves every other to the file systems mounted before.
class OneFile final : public FileSystem
{
public:
    // The file name is later handed to a NativeFileSystem built on the folder, and the test passes
    // the folder with a trailing "/".
    OneFile(std::string name, const std::string& folder)
        : m_name(std::move(name)), m_folder(MakeRef<NativeFileSystem>(folder))
    {
    }
    // The match is exact, including case and any directory part, so only a request for precisely
    // that name reaches the folder.
    RefPtr<Stream> Open(const std::string& path, std::uint32_t access, VirtualFileSystem& fileSystem) override
    {
        return path == m_name ? m_folder->Open(path, access, fileSystem) : nullptr;
    }
    // Adds nothing, so the file can be opened by name but does not turn up in listings through
    // this mount.
    void List(const std::string&, std::vector<std::string>&) override {}

private:
    std::string m_name;
    RefPtr<NativeFileSystem> m_folder;
};

// A mono 8-bit WAVE file of silence, that long.
void WriteSilentWave(const std::filesystem::path& path, int seconds)
{
    // At one byte a sample this is also the number of bytes a second: 30 seconds make 240000
    // bytes, the size the sound test later searches for.
    constexpr std::uint32_t kRate = 8000;
    const std::uint32_t bytes = kRate * static_cast<std::uint32_t>(seconds);
    std::ofstream file(path, std::ios::binary);
    // WAVE numbers are little-endian, so the low byte goes first whatever the machine's own order:
    // 240000 is 0x0003A980 and is written as 80 A9 03 00.
    const auto put32 = [&file](std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            file.put(static_cast<char>(value >> shift));
    };
    const auto put16 = [&file](std::uint16_t value)
    {
        file.put(static_cast<char>(value));
        file.put(static_cast<char>(value >> 8));
    };
    file << "RIFF";
    // The RIFF size leaves out its own first 8 bytes. The 36 are "WAVE" (4), the format chunk with
    // its header (8 + 16) and the data chunk's header (8); 30 seconds give 240036.
    put32(36 + bytes);
    file << "WAVEfmt ";
    // A format chunk of 16 bytes: PCM, one channel, the sample rate, the bytes a second, the bytes
    // a frame and the bits a sample. The rate appears twice because a frame is a single byte; with
    // more channels or bits the second value and the frame size would have to grow together.
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate);
    put16(1);
    put16(8);
    file << "data";
    put32(bytes);
    // Samples of 8 bits are unsigned in a WAVE file, so silence is the midpoint 0x80; zeros would
    // be the lowest level instead.
    file << std::string(bytes, static_cast<char>(0x80));
}

// With a 1920x1080 desktop these fill all five resolution choices of the settings menu.
const std::vector<DisplayMode> kFullHdModes{{800, 600}, {1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}};

TEST_F(MenusDisplayTest, TheLoginMenuOpensOnceAndEveryButtonClosesIt)
{
    // "News" opens the news page in the browser.
    RecordingLauncher launcher;
    // A result of 4321 counts as a browser that started. Left at its default, as at the start of
    // the help test, the launch counts as failed and the client shows a message.
    launcher.result = 4321;
    SetShellLauncher(&launcher);
    ASSERT_NO_FATAL_FAILURE(StartWith({1920, 1080}, kFullHdModes));
    harness.Click("Menu");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetLoginMenuMonitor(manager)->IsOpen(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            LoginMenuMonitor* monitor = GetLoginMenuMonitor(manager);
            Form* menu = monitor->GetWindow();
            Desktop* desktop = manager->GetDesktop();
            const std::size_t windows = desktop->GetChildCount();
            desktop->SetActiveChild(Find<Control>(manager, "Form"));
            // Opening the menu a second time must reuse its window: the same pointer, no further
            // child on the desktop, and the menu as the active child.
            monitor->Open();
            EXPECT_EQ(monitor->GetWindow(), menu);
            EXPECT_EQ(desktop->GetChildCount(), windows);
            EXPECT_EQ(desktop->GetActiveChild(), menu);
            EXPECT_EQ(WindowMonitor::Find(manager, "Login Menu"), monitor);
        });
    const char* const buttons[] = {"Settings", "Chat Log",        "Map Editor", "Parental Controls",
                                   "Upgrade Account", "News", "Help"};
    // The menu is still open from the check above, so the first round must not press "Menu". Each
    // later round has to, because the button before it closed the menu.
    bool menuOpen = true;
    for (const char* button : buttons)
    {
        if (!menuOpen)
        {
            harness.Click("Menu");
            ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetLoginMenuMonitor(manager)->IsOpen(); }));
        }
        menuOpen = false;
        harness.Click(button);
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetLoginMenuMonitor(manager)->IsOpen(); }))
            << button;
        // Every window is compared with the pressed button's name, so a button that opened a
        // second window as well would fail too. "News" and "Map Editor" match none of the five and
        // must open none of them. Closing everything at the end keeps one round's window from
        // being counted in the next.
        harness.Call(
            [button](GuiManager* manager)
            {
                const std::string name = button;
                EXPECT_EQ(GetMenuSettingsMonitor(manager)->IsOpen(), name == "Settings");
                EXPECT_EQ(GetParentalControlsMonitor(manager)->IsOpen(), name == "Parental Controls");
                EXPECT_EQ(GetChatLogMonitor(manager)->IsOpen(), name == "Chat Log");
                EXPECT_EQ(CloseHelpWindows(manager), name == "Help" ? 1 : 0) << name;
                EXPECT_EQ(CloseWindowsWith(manager, "UpgradeAccount"), name == "Upgrade Account" ? 1 : 0) << name;
                GetMenuSettingsMonitor(manager)->Close();
                GetParentalControlsMonitor(manager)->Close();
                GetChatLogMonitor(manager)->Close();
            });
    }
    // The whole list is compared, so this also shows that none of the other six buttons launched
    // anything.
    EXPECT_EQ(launcher.launched,
              (std::vector<std::vector<std::string>>{{"xdg-open", WebServiceSettings::FromEnvironment().GetPageUrl("news")}}));
    // A window that is open already stays the one window.
    Form* settings = harness.Call(
        [](GuiManager* manager)
        {
            GetMenuSettingsMonitor(manager)->Open();
            GetLoginMenuMonitor(manager)->Open();
            return GetMenuSettingsMonitor(manager)->GetWindow();
        });
    harness.Click("Settings");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetLoginMenuMonitor(manager)->IsOpen(); }));
    // The window pointer taken before the press is only compared, which is enough to show that no
    // second window replaced it.
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return GetMenuSettingsMonitor(manager)->GetWindow(); }),
              settings);
}

TEST_F(MenusDisplayTest, ALoginMenuLayoutWithoutItsFormFailsToBuild)
{
    StartWith({1920, 1080}, kFullHdModes);
    harness.Call(
        [](GuiManager* manager)
        {
            // Loads the real layout, then drops "Form" from the name map alone. The constructor is
            // thus given a layout that seems to lack its form, while the window itself stays on
            // the desktop and is closed through the pointer kept here.
            ElementKeyMap keys = Element::FromFile(LoginMenuForm::kLayoutPath, manager->GetDesktop());
            auto* loaded = dynamic_cast<Form*>(keys.at("Form"));
            ASSERT_NE(loaded, nullptr);
            keys.erase("Form");
            Form* form = nullptr;
            try
            {
                GC::New<LoginMenuForm>(keys, form);
                ADD_FAILURE() << "built without its form";
            }
            catch (const std::exception& error)
            {
                EXPECT_STREQ(error.what(), "Layout 'Gui/Forms/Menu (Login)/Layout.xml' has no Form named 'Form'.");
            }
            loaded->Close();
        });
}

TEST_F(MenusDisplayTest, TheSettingsMenuPreviewsAtOnceAndStoresOnlyOnOk)
{
    ASSERT_NO_FATAL_FAILURE(StartWith({1920, 1080}, kFullHdModes));
    harness.Call(
        [](GuiManager* manager)
        {
            // Known starting values that differ from what is expected later: a limit of 60 so that
            // a stored 30 must come from the menu, a size of 0 by 0 for full screen, and a volume
            // of 100, which is a gain of 1.0.
            StorageObject* user = manager->OpenUserSettings();
            user->SetInteger("Display.MaxFrameRate", 60);
            user->SetInteger("Display.Width", 0);
            user->SetInteger("Display.Height", 0);
            user->SetInteger("Audio.SoundVolume", 100);
        });
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Settings"));
    ASSERT_TRUE(IsOpen(&GetMenuSettingsMonitor));
    // The expected choices are worked out from the same desktop and modes that the client was
    // given. The set also sorts the modes and drops duplicates.
    const ResolutionList offered({1920, 1080}, std::set<DisplayMode>(kFullHdModes.begin(), kFullHdModes.end()));
    std::vector<WindowExtent> sizes(offered.GetSizes().begin(), offered.GetSizes().end());
    ASSERT_EQ(sizes.size(), 5u);
    harness.Call(
        [&sizes](GuiManager* manager)
        {
            for (std::size_t i = 0; i < sizes.size(); ++i)
            {
                // The controls count from 1 and the sizes from 0, so "Resolution 3" shows
                // sizes[2]. The first choice reads "Full screen" in place of its numbers.
                auto* choice = Find<RadioBox>(manager, "Resolution " + std::to_string(i + 1));
                const std::u16string expected =
                    i == 0 ? u"Full screen"
                           : FromUtf8(std::to_string(sizes[i].width) + "x" + std::to_string(sizes[i].height));
                EXPECT_EQ(choice->GetText(), expected) << i;
                EXPECT_EQ(choice->GetChecked(), i == 0) << i;
            }
            // A stored limit other than 30 still shows power saving on; nothing was applied.
            EXPECT_TRUE(Find<CheckBox>(manager, "Power Saving Mode")->GetChecked());
            // Checked before the slider moves. The slider then shows the preview: 40 of 100
            // becomes a gain of 0.4 at once, with no "OK".
            EXPECT_FALSE(GetMenuSettingsMonitor(manager)->GetController()->GetSettings()->HasPendingChanges());
            Find<HScrollBar>(manager, "Sound Volume")->SetValueInt(40);
            EXPECT_FLOAT_EQ(manager->GetSoundManager()->GetSoundVolume(), 0.4f);
        });
    harness.SaveFrame("settings-menu");

    // Closed without OK: the stored volume is back.
    Close(&SettingsWindow);
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_FALSE(GetMenuSettingsMonitor(manager)->IsOpen());
            EXPECT_FLOAT_EQ(manager->GetSoundManager()->GetSoundVolume(), 1.0f);
            EXPECT_EQ(manager->OpenUserSettings()->GetIntegerOr("Audio.SoundVolume", -1), 100);
        });

    // "Sound Off" on a bar at 0 still takes 0, applies it and clicks. The click is the default
    // click sound, here a long silent one of the test's own, so that it is still playing when
    // the test looks: one sound more, at the volume just applied.
    // The other clicks may end at any frame, so the test looks for the long one itself (by the
    // length of what it plays) instead of counting sounds.
    const TempDir sounds;
    WriteSilentWave(sounds / "Long Click.wav", 30);
    const auto longClicks = [](SoundManager* soundManager)
    {
        // Looks for buffers of at least 240000 bytes, the samples of the 30-second file. The
        // length there and the limit here must be changed together.
        std::vector<Sound*> found;
        for (Sound* sound : soundManager->GetSounds())
            if (const auto* buffered = dynamic_cast<BufferedSound*>(sound))
                if (buffered->GetBuffer()->GetInfo().size >= 8000 * 30)
                    found.push_back(sound);
        return found;
    };
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Settings"));
    harness.Call(
        [&sounds, &longClicks](GuiManager* manager)
        {
            EXPECT_TRUE(SoundSystem::HasContext());
            manager->GetFileSystem()->Mount(MakeRef<OneFile>("Long Click.wav", sounds.Path().string() + "/"));
            manager->GetObjectStorage()->Find("Gui/Controls/Button.xml")->SetString("Click.Sound.Default", "Long Click.wav");
            // The bar goes to 0 first and the volume is then set to 0.7 behind its back. "Sound
            // Off" therefore does not move the bar, and only a button that applies 0 regardless
            // can bring the volume down from 0.7.
            Find<HScrollBar>(manager, "Sound Volume")->SetValueInt(0);
            manager->GetSoundManager()->SetSoundVolume(0.7f);
            EXPECT_TRUE(longClicks(manager->GetSoundManager()).empty());
        });
    harness.Click("Sound Off");
    harness.Call(
        [&longClicks](GuiManager* manager)
        {
            SoundManager* soundManager = manager->GetSoundManager();
            EXPECT_FLOAT_EQ(soundManager->GetSoundVolume(), 0.0f);
            const std::vector<Sound*> clicks = longClicks(soundManager);
            ASSERT_EQ(clicks.size(), 1u);
            Sound* click = clicks.front();
            EXPECT_TRUE(click->IsPlaying());
            EXPECT_FLOAT_EQ(click->GetGain(), 0.0f) << "played after the volume was applied";
            // The sound would otherwise go on for up to 30 seconds. The default click set next
            // keeps the presses that follow from starting another long one.
            click->Stop();
            manager->GetObjectStorage()->Find("Gui/Controls/Button.xml")->SetString("Click.Sound.Default", "Sounds/Click.wav");
        });
    // Power saving off and on again: 30. The volume and the limit need no restart.
    harness.Click("Power Saving Mode");
    // The box was shown checked for the stored 60, so two presses leave it checked as before. The
    // stored limit must still change from 60 to 30.
    harness.Click("Power Saving Mode");
    harness.Click("OK");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetMenuSettingsMonitor(manager)->IsOpen(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            StorageObject* user = manager->OpenUserSettings();
            EXPECT_EQ(user->GetIntegerOr("Audio.SoundVolume", -1), 0);
            EXPECT_EQ(user->GetIntegerOr("Display.MaxFrameRate", -1), 30);
            EXPECT_FALSE(ShowsText(manager->GetDesktop(), u"next time you start"));
            EXPECT_FLOAT_EQ(manager->GetSoundManager()->GetSoundVolume(), 0.0f);
        });

    // Another size: stored, and the restart message.
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Settings"));
    harness.Click("Resolution 3");
    harness.Click("OK");
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return ShowsText(manager->GetDesktop(), u"Your changes take effect the next time you start Velmor."); }));
    harness.Call(
        [&sizes](GuiManager* manager)
        {
            StorageObject* user = manager->OpenUserSettings();
            // The third choice is sizes[2]. Its numbers are stored as they are, where full screen
            // was stored as 0 by 0.
            EXPECT_EQ(user->GetIntegerOr("Display.Width", -1), static_cast<std::int32_t>(sizes[2].width));
            EXPECT_EQ(user->GetIntegerOr("Display.Height", -1), static_cast<std::int32_t>(sizes[2].height));
        });
}

TEST_F(MenusDisplayTest, ChoicesTheListDoesNotFillAreFullScreen)
{
    // Only one size below the desktop: the last three choices stay (0, 0).
    ASSERT_NO_FATAL_FAILURE(StartWith({1024, 768}, {{800, 600}, {1024, 768}}));
    harness.Call([](GuiManager* manager) { manager->OpenUserSettings()->SetInteger("Display.Width", 800); });
    harness.Call([](GuiManager* manager) { manager->OpenUserSettings()->SetInteger("Display.Height", 600); });
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Settings"));
    harness.Call(
        [](GuiManager* manager)
        {
            // The desktop's own size is the full-screen choice and 800x600 is the only other one,
            // so choices 3 to 5 are unfilled and read "Full screen" as well.
            const std::u16string texts[] = {u"Full screen", u"800x600", u"Full screen", u"Full screen",
                                            u"Full screen"};
            for (std::size_t i = 0; i < 5; ++i)
                EXPECT_EQ(Find<RadioBox>(manager, "Resolution " + std::to_string(i + 1))->GetText(), texts[i]) << i;
            EXPECT_TRUE(Find<RadioBox>(manager, "Resolution 2")->GetChecked());
        });
    harness.Click("Resolution 5");
    harness.Click("OK");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetMenuSettingsMonitor(manager)->IsOpen(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            // Choosing an unfilled entry stores its (0, 0), replacing the 800x600 set at the
            // start.
            EXPECT_EQ(manager->OpenUserSettings()->GetIntegerOr("Display.Width", -1), 0);
            EXPECT_EQ(manager->OpenUserSettings()->GetIntegerOr("Display.Height", -1), 0);
        });
    // A stored size that is none of those offered checks no choice, and OK keeps it.
    harness.Call(
        [](GuiManager* manager)
        {
            CloseMessageBoxes(manager);
            // The height is still 0 from the step before, so the stored size is now 640 by 0,
            // which matches none of the five choices.
            manager->OpenUserSettings()->SetInteger("Display.Width", 640);
        });
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Settings"));
    harness.Call(
        [](GuiManager* manager)
        {
            for (std::size_t i = 1; i <= 5; ++i)
                EXPECT_FALSE(Find<RadioBox>(manager, "Resolution " + std::to_string(i))->GetChecked()) << i;
        });
    harness.Click("OK");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetMenuSettingsMonitor(manager)->IsOpen(); }));
    harness.Call([](GuiManager* manager)
                 { EXPECT_EQ(manager->OpenUserSettings()->GetIntegerOr("Display.Width", -1), 640); });
}

TEST_F(MenusDisplayTest, ParentalControlsStoreAndReachTheNextCharacterLogin)
{
    ASSERT_NO_FATAL_FAILURE(StartWith({1920, 1080}, kFullHdModes));
    // Only the death animations: stored, no message.
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Parental Controls"));
    harness.Click("No Death Animations");
    harness.Click("OK");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetParentalControlsMonitor(manager)->IsOpen(); }));
    harness.Call(
        [](GuiManager* manager)
        {
            // The second argument is returned when the value is missing. With -1 an absent entry
            // cannot be taken for a stored 0 or 1, and the check on "Play Mode" below relies on
            // that to show it was not written.
            EXPECT_EQ(ParentalControlsRegistryKey().ReadInt("No Death Animations", -1), 1);
            EXPECT_FALSE(ShowsText(manager->GetDesktop(), u"next time you log in"));
            EXPECT_EQ(ParentalControlsRegistryKey().ReadInt("Play Mode", -1), -1);
        });

    // A stored mode the window does not know shows "Normal"; OK stores 0 and tells of the log-off.
    harness.Call(
        [](GuiManager*)
        {
            // WriteString takes the value first and the name second, while the reads take the name
            // first. The registry is changed here without the window, so LoadParentalControls has
            // to follow for the client to take up the 7.
            ParentalControlsRegistryKey().WriteString("7", "Play Mode");
            LoadParentalControls();
        });
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Parental Controls"));
    harness.Call([](GuiManager* manager) { EXPECT_TRUE(Find<RadioBox>(manager, "Play Mode Normal")->GetChecked()); });
    harness.Click("OK");
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return ShowsText(manager->GetDesktop(), u"Your changes take effect the next time you log in."); }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(ParentalControlsRegistryKey().ReadInt("Play Mode", -1), 0);
            CloseMessageBoxes(manager);
        });

    // Private with two friends typed among blank lines: stored trimmed, and sent at the next login.
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Parental Controls"));
    harness.Click("Play Mode Private");
    harness.Call([](GuiManager* manager) { Find<TextBox>(manager, "Friends List")->SetText(u"  Bob \n\n Eve\n"); });
    harness.Click("OK");
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        { return ShowsText(manager->GetDesktop(), u"Your changes take effect the next time you log in."); }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(ParentalControlsRegistryKey().ReadInt("Play Mode", -1), 2);
            // The names are stored with a zero character between them: "Bob", the zero and "Eve"
            // make 7. The length must be given, since the literal would otherwise end at the zero.
            EXPECT_EQ(ParentalControlsRegistryKey().ReadText("Friends List"), std::u16string(u"Bob\0Eve", 7));
            CloseMessageBoxes(manager);
        });
    // Reopened, the window shows one name a line.
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Parental Controls"));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_TRUE(Find<RadioBox>(manager, "Play Mode Private")->GetChecked());
            EXPECT_EQ(Find<TextBox>(manager, "Friends List")->GetText(), u"Bob\nEve");
        });
    // Closed without "OK", so the login below uses what the previous round stored.
    Close(&ParentalWindow);

    Fill(harness, "Password", "guest");
    harness.Click("Login");
    ASSERT_TRUE(harness.RunUntil(CharacterListShown(1)));
    harness.ClickListItem("Character List", 0);
    harness.Click("Login");
    std::vector<std::uint8_t> login;
    ASSERT_TRUE(harness.RunUntil(
        [&](GuiManager*)
        {
            // Asks the server again on each pass until the packet has arrived. Packets of 25 bytes
            // or fewer are skipped, which also makes reading index 25 below valid; if several are
            // longer, the last one is kept.
            harness.CallServer(
                [&](TestGameServer& server)
                {
                    for (const auto& packet : server.GetReceivedOn(kCharacterChannel))
                        if (packet.size() > 25)
                            login = packet;
                });
            return !login.empty();
        }));
    EXPECT_EQ(login[25], 3);
    // Built from iterators, so zero bytes inside the packet are kept. The search then finds the 7
    // characters wherever they stand after the first 26 bytes.
    const std::string rest(login.begin() + 26, login.end());
    EXPECT_NE(rest.find(std::string("Bob\0Eve", 7)), std::string::npos);
}

TEST_F(MenusDisplayTest, HelpShowsTutorialsAndOpensTheQuestionsPage)
{
    RecordingLauncher launcher;
    SetShellLauncher(&launcher);
    ASSERT_NO_FATAL_FAILURE(StartWith({1920, 1080}, kFullHdModes));
    // Two presses, two windows.
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Help"));
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Help"));
    harness.Call(
        [](GuiManager* manager)
        {
            // Counted once without closing and once more while closing, so both windows must have
            // been open together and both must be found by the helper.
            int windows = 0;
            Desktop* desktop = manager->GetDesktop();
            for (std::size_t i = 0; i < desktop->GetChildCount(); ++i)
                if (const WindowController* controller = GetFormController(desktop->GetChild(i)))
                    windows += controller->FindControl("Fighting") != nullptr ? 1 : 0;
            EXPECT_EQ(windows, 2);
            EXPECT_EQ(CloseHelpWindows(manager), 2);
        });
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Help"));
    // The opener fails: the message, and the window closes all the same.
    harness.Click("Web");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ShowsText(manager->GetDesktop(), u"Unable to launch a web browser."); }));
    harness.Call(
        [](GuiManager* manager)
        {
            // The help window's own button is gone, so the window closed although the browser did
            // not start.
            EXPECT_EQ(Find<Button>(manager, "Fighting"), nullptr);
            CloseMessageBoxes(manager);
        });
    const std::string faq = WebServiceSettings::FromEnvironment().GetPageUrl("faq");
    EXPECT_EQ(faq.rfind("https://", 0), 0u);
    // An ASSERT, because the next line reads the first entry. The launch is recorded even though
    // it failed.
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"xdg-open", faq}));
    // Started: no message, closed.
    launcher.result = 4321;
    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Help"));
    harness.Click("Web");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return Find<Button>(manager, "Fighting") == nullptr; }));
    // CloseMessageBoxes returns how many it closed, so 0 means that a successful start showed no
    // message. The launcher's list then holds two entries, the failed launch and this one.
    harness.Call([](GuiManager* manager) { EXPECT_EQ(CloseMessageBoxes(manager), 0); });
    EXPECT_EQ(launcher.launched.size(), 2u);

    ASSERT_NO_FATAL_FAILURE(OpenFromLoginMenu("Help"));
    harness.Click("Chat");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ShowsText(manager->GetDesktop(), u"A line that begins with ~ is not sent"); }));
    harness.Call(
        [](GuiManager* manager)
        {
            // The help window stays behind the tutorial box.
            EXPECT_NE(Find<Button>(manager, "Fighting"), nullptr);
        });
}

} // namespace
} // namespace Corvanth
