// The in-game main menu, the log-off question and the social window in the whole client, through
// the harness against the test game server's sample world: one menu, what each button does and
// that it closes the menu, the delayed screenshot without the menu on it, the log-off back to the
// login screen, the news page, and the social window's clock and buttons.

#include "LoginTestSupport.h"
#include "client/ClientConstants.h"
#include "client/OpenWithShell.h"
#include "client/WebServiceSettings.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "client/forms/menus/ChatLogForm.h"
#include "client/forms/menus/MainMenuForm.h"
#include "client/forms/menus/ParentalControlsForm.h"
#include "client/forms/menus/SettingsMenuForm.h"
#include "client/forms/menus/SocialForm.h"
#include "core/GC.h"
#include "core/TagValue.h"
#include "core/Text.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/vfs/VirtualFileSystem.h"
#include "game/view/editor/MapPreviewTask.h"
#include "gui/Desktop.h"
#include "gui/GuiManager.h"
#include "gui/controls/Form.h"
#include "gui/controls/Label.h"
#include "gui/controls/SButton.h"
#include "media/image/ImageLoader.h"
#include "net/session/GameSession.h"
#include "net/wire/GameChannels.h"
#include "platform/image/BufferImage.h"
#include "platform/image/ImageLock.h"
#include "support/client/KeptWindowSlots.h"
#include "support/RecordingLauncher.h"
#include "world/map/Calendar.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace Corvanth
{
namespace
{

using namespace Testing;

// Has the signature that RunUntil and Call take, so tests pass it by name, either to wait for the
// menu or to read its state once.
bool MenuOpen(GuiManager* manager)
{
    return GetMenuMonitor(manager)->IsOpen();
}

bool MenuClosed(GuiManager* manager)
{
    return !GetMenuMonitor(manager)->IsOpen();
}

// The windows whose layout has a control of that name, closed; how many.
int CloseWindowsWith(GuiManager* manager, const std::string& control)
{
    int closed = 0;
    Desktop* desktop = manager->GetDesktop();
    // Walks from the last child down, so the indices still to visit stay valid if closing a form
    // takes it out of the desktop's list. The test comes before the decrement: three children give
    // 2, 1, 0, and an empty desktop gives no pass at all.
    for (std::size_t index = desktop->GetChildCount(); index-- > 0;)
    {
        auto* form = dynamic_cast<Form*>(desktop->GetChild(index));
        const WindowController* controller = GetFormController(form);
        if (form != nullptr && controller != nullptr && controller->FindControl(control) != nullptr)
        {
            form->Close();
            ++closed;
        }
    }
    return closed;
}

// The picture file as rgba32 colours, top row first.
std::vector<std::uint32_t> ReadPicture(const std::filesystem::path& file)
{
    auto folder = MakeRef<VirtualFileSystem>();
    // The picture's own folder becomes the root of a fresh file system, so the loader can be asked
    // for the bare file name. parent_path leaves off the closing slash, which is why it is added
    // here.
    folder->Mount(MakeRef<NativeFileSystem>(file.parent_path().string() + "/"));
    RefPtr<BufferImage> image;
    std::int32_t alphaMode = 0;
    GC::New<ImageLoader>(folder)->LoadImage(file.filename().string(), image, ImageLoadOptions{}, alphaMode);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image->GetWidth()) * image->GetHeight());
    // Held until the function returns. Being declared after the image, it is released before the
    // image reference goes.
    ImageLock lock(*image, "picture", 0);
    // Copies row by row into one block without gaps, row y starting at y * width: with a width of
    // 800, row 2 starts at 1600. The screenshot test indexes the result the same way.
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(image->GetHeight()); ++y)
        image->ReadPixels(0, y, pixels.data() + static_cast<std::size_t>(y) * image->GetWidth(), image->GetWidth());
    return pixels;
}

// The first skinned button under the element that shows the text, or null.
Element* FindButtonShowing(Element* element, const std::u16string& text)
{
    // Tests the element itself before its children, depth first, so with several matches the
    // earliest in tree order wins. The text must match exactly.
    if (auto* button = dynamic_cast<SButton*>(element); button != nullptr && button->GetText() == text)
        return element;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (Element* found = FindButtonShowing(element->GetChild(index), text))
            return found;
    return nullptr;
}

// The log-off questions shown.
std::ptrdiff_t CountQuestions(GuiManager* manager)
{
    // Counts by the English text on the screen, not by window, so it relies on a question showing
    // that sentence once.
    std::vector<std::u16string> texts;
    CollectTexts(manager->GetDesktop(), texts);
    return std::count(texts.begin(), texts.end(), u"Quit Velmor now?");
}

// GoogleTest builds a new fixture for each test, so launches, folders and the running client are
// not carried over by these members from one test to the next.
class MainMenuDisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the client starts, so that links opened by the client are recorded here and
        // start no real browser.
        SetShellLauncher(&launcher);
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
    }
    void TearDown() override
    {
        // The harness stops while the launcher is still installed. The pointer is cleared
        // afterwards, because the launcher is a member and dies with the fixture.
        harness.Stop();
        SetShellLauncher(nullptr);
    }
    // A failed ASSERT leaves just this helper, not the calling test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void OpenMenu()
    {
        harness.Press(SDLK_ESCAPE);
        ASSERT_TRUE(harness.RunUntil(MenuOpen));
    }

    // Members are destroyed in reverse order, so the home folder, launcher and kept slots all
    // outlive the harness that runs the client.
    HomeFolder home;
    RecordingLauncher launcher;
    KeptWindowSlots keptSlots;
    ClientHarness harness;
};

TEST_F(MainMenuDisplayTest, EscapeAndTheSettingsButtonShowOneMenuWithTheDateAndClock)
{
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    harness.Call(
        [](GuiManager* manager)
        {
            MenuMonitor* monitor = GetMenuMonitor(manager);
            Form* menu = monitor->GetWindow();
            // Counted before the second Open, so an equal count afterwards shows that no further
            // window was added, and the same pointer shows that the first one was kept.
            const std::size_t windows = manager->GetDesktop()->GetChildCount();
            monitor->Open();
            EXPECT_EQ(monitor->GetWindow(), menu);
            EXPECT_EQ(manager->GetDesktop()->GetChildCount(), windows);
            EXPECT_EQ(WindowMonitor::Find(manager, "Menu"), monitor);
            // Plain texts of today, not language keys.
            const std::u16string date = Find<Label>(manager, "Date")->GetText();
            const std::u16string time = Find<Label>(manager, "Time")->GetText();
            EXPECT_FALSE(date.empty());
            // Language keys begin with "@", as in "@lang:JoinParty", so a key left untranslated
            // fails here.
            EXPECT_NE(date[0], u'@');
            // Eight characters means a two-digit hour: "09:05 PM" passes, "9:05 PM" has seven and
            // fails.
            ASSERT_EQ(time.size(), 8u) << ToUtf8(time);
            EXPECT_TRUE(time.ends_with(u" AM") || time.ends_with(u" PM")) << ToUtf8(time);
        });
    harness.SaveFrame("main-menu");
    // The toolbar's button closes the open menu and opens it again.
    harness.Click("Settings Button");
    // Waiting for each state before the next click makes sure the second click meets a closed
    // menu.
    ASSERT_TRUE(harness.RunUntil(MenuClosed));
    harness.Click("Settings Button");
    ASSERT_TRUE(harness.RunUntil(MenuOpen));
}

TEST_F(MainMenuDisplayTest, EveryButtonButLogOffDoesItsActionAndClosesTheMenu)
{
    // These are control names as Click takes them. "News" and "Take Screenshot" have tests of
    // their own.
    const char* const buttons[] = {"Settings", "Chat Log", "Map Editor", "Parental Controls", "Upgrade Account", "Help"};
    for (const char* button : buttons)
    {
        ASSERT_NO_FATAL_FAILURE(OpenMenu());
        harness.Click(button);
        ASSERT_TRUE(harness.RunUntil(MenuClosed)) << button;
        harness.Call(
            [button](GuiManager* manager)
            {
                const std::string name = button;
                // Each check compares with the button's name, so a pass proves both that the right
                // window opened and that the others did not. For "Chat Log" the chat log must be
                // open and the other four absent; for "Map Editor" all five must be absent.
                EXPECT_EQ(GetMenuSettingsMonitor(manager)->IsOpen(), name == "Settings");
                EXPECT_EQ(GetParentalControlsMonitor(manager)->IsOpen(), name == "Parental Controls");
                EXPECT_EQ(GetChatLogMonitor(manager)->IsOpen(), name == "Chat Log");
                // Help and account upgrade windows are recognised by a control in their layout.
                // The call closes what it counts, so the check also clears up for the next button.
                EXPECT_EQ(CloseWindowsWith(manager, "Fighting"), name == "Help" ? 1 : 0) << name;
                EXPECT_EQ(CloseWindowsWith(manager, "UpgradeAccount"), name == "Upgrade Account" ? 1 : 0) << name;
                // A window left open would fail the next pass, which expects it closed.
                GetMenuSettingsMonitor(manager)->Close();
                GetParentalControlsMonitor(manager)->Close();
                GetChatLogMonitor(manager)->Close();
            });
    }
}

TEST_F(MainMenuDisplayTest, NewsOpensTheNewsPageAndABrowserThatFailsIsSaidUnderTheMenu)
{
    // The launcher fails first: the box, and the menu closes all the same.
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    harness.Click("News");
    ASSERT_TRUE(harness.RunUntil(MenuClosed));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ShowsText(manager->GetDesktop(), u"Unable to launch a web browser."); }));
    harness.Call([](GuiManager* manager) { EXPECT_EQ(CloseMessageBoxes(manager), 1); });
    const std::string news = WebServiceSettings::FromEnvironment().GetPageUrl("news");
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(news.rfind("https://", 0), 0u);
    EXPECT_TRUE(news.ends_with("/news")) << news;
    ASSERT_EQ(launcher.launched.size(), 1u);
    // The program and the address are separate arguments, not one command line.
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"xdg-open", news}));

    // With the launcher's initial result the first click reported a failure; with this one the
    // same click must show no box.
    launcher.result = 4321;
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    harness.Click("News");
    ASSERT_TRUE(harness.RunUntil(MenuClosed));
    // The absence of a box gives RunUntil nothing to wait for, so a few passes give one the chance
    // to appear.
    harness.RunPasses(3);
    harness.Call([](GuiManager* manager) { EXPECT_EQ(CloseMessageBoxes(manager), 0); });
    EXPECT_EQ(launcher.launched.size(), 2u);
}

TEST_F(MainMenuDisplayTest, TheScreenshotIsTakenFramesLaterWithoutTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    harness.RunPasses(3);
    // Where the menu stands in frame pixels, to look there in the picture.
    const RectF bounds = harness.Call(
        [](GuiManager* manager)
        {
            Form* menu = GetMenuMonitor(manager)->GetWindow();
            const RectF client = menu->GetClientRectangle();
            const PointF topLeft = menu->ClientToScreen(PointF{0.0f, 0.0f});
            const PointF bottomRight = menu->ClientToScreen(PointF{client.right - client.left, client.bottom - client.top});
            // Frame pixels per GUI unit, taken from the widths and used for both axes. If the
            // window is 1600 pixels wide and the screen 800 units, the scale is 2 and a menu edge
            // at 100 lies at pixel 200.
            const float scale =
                static_cast<float>(manager->GetWindowRectangle().Width()) / manager->GetScreenRectangleF().Width();
            // The order is left, right, top, bottom, so both x values come first.
            return RectF{topLeft.x * scale, bottomRight.x * scale, topLeft.y * scale, bottomRight.y * scale};
        });
    // The client reports the screenshot with a game message, so a count above this one is the sign
    // that it has finished.
    const std::size_t messages = harness.GetGameMessages().size();
    harness.Click("Take Screenshot");
    ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return harness.GetGameMessages().size() > messages; }));
    EXPECT_EQ(harness.Call(MenuOpen), false);
    // The number 1 holds because this is the first screenshot in this test's home folder.
    const std::filesystem::path file = home.Pictures() / "Velmor" / "Screenshot 1.png";
    ASSERT_TRUE(std::filesystem::exists(file)) << ToUtf8(harness.GetGameMessages().back());

    // The picture matches a frame of the world without the menu where the menu stood.
    const std::vector<std::uint32_t> frame = harness.SaveFrame("main-menu-after-screenshot");
    const std::vector<std::uint32_t> picture = ReadPicture(file);
    // One index addresses both pictures below, so their sizes must agree first.
    ASSERT_EQ(picture.size(), frame.size());
    std::size_t same = 0;
    std::size_t total = 0;
    const int width = harness.GetFrameWidth();
    // The bounds are cut to the frame, so a menu reaching past an edge cannot lead to an index
    // outside the pixels.
    for (int y = std::max(0, static_cast<int>(bounds.top)); y < std::min(harness.GetFrameHeight(), static_cast<int>(bounds.bottom)); ++y)
        for (int x = std::max(0, static_cast<int>(bounds.left)); x < std::min(width, static_cast<int>(bounds.right)); ++x)
        {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            // Alpha is forced to full in the picture so that colour alone decides: 0x00112233 is
            // compared as 0xFF112233.
            same += (picture[at] | 0xFF000000u) == frame[at] ? 1 : 0;
            ++total;
        }
    ASSERT_GT(total, 0u);
    // The picture and the frame come from different moments, so a full match is not demanded. Of
    // 1000 pixels at least 901 must agree.
    EXPECT_GT(same, total * 9 / 10) << same << " of " << total;

    // The countdown the button leaves for the frame loop.
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    harness.Call(
        [](GuiManager* manager)
        {
            auto* menu = dynamic_cast<MainMenuForm*>(GetFormController(GetMenuMonitor(manager)->GetWindow()));
            ASSERT_NE(menu, nullptr);
            // Called directly rather than clicked, so that the counter is read in the same call,
            // before the frame loop can lower it.
            menu->OnTakeScreenshot();
            auto* countdown = dynamic_cast<IntTagValue*>(manager->GetNamedObjects().at(kScreenshotObjectName));
            ASSERT_NE(countdown, nullptr);
            EXPECT_EQ(countdown->GetValue(), 3);
            EXPECT_FALSE(GetMenuMonitor(manager)->IsOpen());
        });
}

TEST_F(MainMenuDisplayTest, LogOffFadesOutToTheLoginScreenWithoutClosingTheMenuItself)
{
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    harness.Click("Log off");
    harness.Call(
        [](GuiManager* manager)
        {
            // Looked up right after the click, before waiting for the login screen. The type of
            // the entry is checked, not its value.
            const auto& objects = manager->GetNamedObjects();
            const auto relogin = objects.find(kReloginObjectName);
            ASSERT_NE(relogin, objects.end());
            EXPECT_NE(dynamic_cast<BoolTagValue*>(relogin->second), nullptr);
        });
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    EXPECT_EQ(harness.Call([](GuiManager* manager) { return LowerGameToolbar::Find(manager) == nullptr; }), true);
}

TEST_F(MainMenuDisplayTest, F10LoadsTheLogOffQuestionAnewEachTime)
{
    harness.Press(SDLK_F10);
    harness.Press(SDLK_F10);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return CountQuestions(manager) == 2; }));
    // "Cancel" closes one of them through the layout's own command.
    harness.ClickElement(
        [](GuiManager* manager) { return FindButtonShowing(manager->GetDesktop(), manager->Localize("@lang:Logoff.Cancel")); });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return CountQuestions(manager) == 1; }));
}

TEST_F(MainMenuDisplayTest, TheSocialWindowShowsTheGameClockAndItsButtonsAskTheServer)
{
    int partyOrJoin = 0;
    // Replaces the slot's action with a counter, so the Party button is judged by the call alone.
    // The counter is a local held by reference and must outlive any call.
    GameWindowSlots::Process().openPartyOrJoin = [&partyOrJoin](Element*, GameSession*) { ++partyOrJoin; };
    harness.Click("Social Button");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetSocialMonitor(manager)->IsOpen(); }));
    // The server's clock: day 3, then the minute of the day (the game clock runs on from there, a
    // minute in about two seconds).
    const auto clockAt = [this](int minutes)
    {
        harness.CallServer(
            [minutes](TestGameServer& server)
            {
                // The minute goes out low byte first: 605 is sent as 93, 2 (2 * 256 + 93) and 65
                // as 65, 0.
                server.SendToGame(kChannelClock, {0, 0, 3, 0, 0, static_cast<std::uint8_t>(minutes % 256),
                                                  static_cast<std::uint8_t>(minutes / 256)});
            });
    };
    // The text is captured by value because the returned condition is run after this call has
    // ended.
    const auto shows = [](const char* name, const std::u16string& text)
    { return [name, text](GuiManager* manager) { return Find<Label>(manager, name)->GetText() == text; }; };
    clockAt(605);
    // 605 minutes are 10 hours and 5 minutes. The second time, 65, shows that the hour has no
    // leading zero while the minute keeps two digits.
    EXPECT_TRUE(harness.RunUntil(shows("TimeHM", u"10:05")));
    clockAt(65);
    EXPECT_TRUE(harness.RunUntil(shows("TimeHM", u"1:05")));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(ToUtf8(Find<Label>(manager, "DateMD")->GetText()), Calendar::FormatRomanDate(GameDate(3)));
            EXPECT_TRUE(Find<Label>(manager, "DateY")->GetText().starts_with(u"Anno Domini "));
            // Outside a party the button offers to join one.
            EXPECT_EQ(Find<SButton>(manager, "Party")->GetText(), manager->Localize("@lang:JoinParty"));
        });
    harness.SaveFrame("social-window");

    struct ButtonCase
    {
        const char* button;
        int channel;
        std::vector<std::uint8_t> payload;
    };
    const ButtonCase cases[] = {{"Guilds", 69, {0}}, {"Mail", 100, {0}}, {"Who's Online", 1, {'w', 'h', 'o'}}};
    for (const ButtonCase& entry : cases)
    {
        // Each button closes the window, so it is opened again for the next case. The first case
        // finds it still open from the clock checks.
        if (!harness.Call([](GuiManager* manager) { return GetSocialMonitor(manager)->IsOpen(); }))
        {
            harness.Click("Social Button");
            ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetSocialMonitor(manager)->IsOpen(); }));
        }
        harness.Click(entry.button);
        ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetSocialMonitor(manager)->IsOpen(); }))
            << entry.button;
        // The window can close before the request reaches the server, so the arrival is waited for
        // separately.
        ASSERT_TRUE(harness.RunUntil([&](GuiManager*) { return ServerReceived(harness, entry.channel, entry.payload); }))
            << entry.button;
    }
    harness.Click("Social Button");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return GetSocialMonitor(manager)->IsOpen(); }));
    harness.Click("Party");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !GetSocialMonitor(manager)->IsOpen(); }));
    EXPECT_EQ(partyOrJoin, 1);
}

} // namespace
} // namespace Corvanth
