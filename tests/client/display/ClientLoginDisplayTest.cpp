// The whole client in the harness, against the test game server and a signed list on
// 127.0.0.1: the login screen, the account and character logins through real input, the step
// into the game, failures in modal boxes, the relogin and the end of the run.

#include "LoginTestSupport.h"
#include "net/wire/GameChannels.h"
#include "support/Patience.h"
#include "client/ClientConstants.h"
#include "client/login/GameEntryWatcher.h"
#include "core/TagValue.h"
#include "core/system/HexText.h"
#include "core/system/RegistryKey.h"
#include "game/view/frame/GameControlBase.h"
#include "gui/Desktop.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/Label.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TextBox.h"
#include "media/sound/MidiStream.h"
#include "media/sound/SoundManager.h"
#include "support/map/SampleArtColors.h"
#include "world/GameContracts.h"
#include "world/sprites/SpriteListing.h"
#include "world/sprites/SpriteManager.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace Corvanth
{
namespace
{

using namespace Testing;

bool ShowsText(GuiManager* manager, const std::u16string& text)
{
    return Testing::ShowsText(manager->GetDesktop(), text);
}

std::size_t CountGameViews(const Element* element)
{
    std::size_t count = dynamic_cast<const GameControlBase*>(element) != nullptr ? 1 : 0;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        count += CountGameViews(element->GetChild(index));
    return count;
}

GameControlBase* FindGameView(Element* element)
{
    if (auto* view = dynamic_cast<GameControlBase*>(element))
        return view;
    for (std::size_t index = 0; index < element->GetChildCount(); ++index)
        if (GameControlBase* view = FindGameView(element->GetChild(index)))
            return view;
    return nullptr;
}

// Every sprite that is not a creature, with where it stands: what a failure shows of the map
// objects the client holds.
std::string DescribeObjects(GuiManager* manager)
{
    std::ostringstream text;
    const auto* sprites = dynamic_cast<SpriteManager*>(manager->GetNamedObjects().at(kSpritesObjectName));
    for (Sprite* sprite : sprites->GetSprites())
    {
        if (dynamic_cast<Creature*>(sprite) != nullptr)
            continue;
        std::int32_t map = -1;
        SpriteLocation* space = sprite->GetSpace();
        const bool onMap = space != nullptr && space->GetTileMapId(map);
        const TilePosition& tile = sprite->GetCurrentTile();
        text << "  " << sprite->GetTypeName() << " " << sprite->GetId() << ": "
             << (space == nullptr ? "no space" : onMap ? "map " + std::to_string(map) : "a space without a map")
             << " at (" << tile.x << ", " << tile.y << ", " << tile.z << "), opacity " << sprite->GetOpacity()
             << "\n";
    }
    return text.str();
}

TEST(ClientLoginDisplayTest, LogsInThroughBothWindowsIntoTheGame)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    // The map patcher saves into the user's folder, which holds the folders its saves need.
    EXPECT_TRUE(std::filesystem::is_directory(RegistryKey::DefaultRoot() / "Data" / "Maps" / "Patching"));
    // The label and the list as the list arrived: one world, its players on the right.
    harness.Call(
        [](GuiManager* manager)
        {
            auto* world = Find<ListBox>(manager, "World");
            ASSERT_EQ(world->GetItemCount(), 1u);
            EXPECT_EQ(world->GetSelectedIndex(), 0);
            std::vector<std::u16string> cells;
            CollectTexts(world->GetItem(0), cells);
            EXPECT_EQ(cells, (std::vector<std::u16string>{u"Sample world", u"1"}));
            EXPECT_TRUE(ShowsText(manager, u"Built "));
            EXPECT_NE(manager->GetDesktop()->GetChildCount(), 0u);
            EXPECT_FALSE(manager->IsWaiting());
        });
    harness.RunPasses(20);
    const std::vector<std::uint32_t> login = harness.SaveFrame("login");
    EXPECT_EQ(harness.GetFrameWidth(), 1280);
    EXPECT_EQ(harness.GetFrameHeight(), 720);

    harness.Click("Name");
    harness.Type("guest");
    harness.Click("Password");
    harness.Type("guest");
    harness.Click("Login");
    ASSERT_TRUE(harness.RunUntil(CharacterListShown(1)));
    // The account window is gone, its name stored as typed.
    harness.Call([](GuiManager* manager) { EXPECT_EQ(Find<TextBox>(manager, "Name"), nullptr); });
    EXPECT_EQ(SettingsRegistryKey().ReadString("Default Account Name"), "guest");
    harness.CallServer([](Testing::TestGameServer& server)
                       { EXPECT_FALSE(server.GetReceivedOn(kChannelAccountRequest).empty()); });

    harness.ClickListItem("Character List", 0);
    harness.Call(
        [](GuiManager* manager)
        {
            auto* list = Find<ListBox>(manager, "Character List");
            EXPECT_EQ(list->GetSelectedText(), u"Newcomer");
            // Newcomer has no password: the box is hidden.
            EXPECT_TRUE(Find<TextBox>(manager, "Password")->HasFlag(Element::Hidden));
        });
    harness.SaveFrame("characters");
    harness.Click("Login");
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            const auto& objects = manager->GetNamedObjects();
            const auto sprites = objects.find(kSpritesObjectName);
            if (sprites == objects.end() || sprites->second == nullptr || manager->IsWaiting())
                return false;
            // The sample world places the character on map 1; the view follows it there.
            GameControlBase* view = FindGameView(manager->GetDesktop());
            return view != nullptr && view->GetSpace() != nullptr;
        }));
    harness.RunPasses(5);
    // The creatures fade in as they appear: the frame is taken once every one is at its opacity.
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            auto* sprites = dynamic_cast<SpriteManager*>(manager->GetNamedObjects().at(kSpritesObjectName));
            std::size_t creatures = 0;
            for (Sprite* sprite : sprites->GetSprites())
            {
                if (dynamic_cast<Creature*>(sprite) == nullptr)
                    continue;
                ++creatures;
                if (sprite->GetOpacity() != sprite->GetTargetOpacity())
                    return false;
            }
            // The own character, the trader and the two monsters.
            return creatures >= 4;
        }));
    // The sprites stand on it: the own character in its breastplate and the trader (their
    // bodies), the two monsters and the sword on the ground, each in its art's colour.
    using Colors = Testing::SampleArtColors;
    const auto countIn = [](const std::vector<std::uint32_t>& world, const Testing::SampleArtColor& color)
    {
        std::size_t found = 0;
        for (const std::uint32_t pixel : world)
        {
            const int r = static_cast<int>(pixel & 0xFF);
            const int g = static_cast<int>((pixel >> 8) & 0xFF);
            const int b = static_cast<int>((pixel >> 16) & 0xFF);
            found += std::abs(r - color.red) <= 3 && std::abs(g - color.green) <= 3 && std::abs(b - color.blue) <= 3;
        }
        return found;
    };
    // Sprite art loads in the background after a sprite first comes into view: take frames until
    // the last of it, the sword on the ground, is drawn. A loaded machine can take many frames for
    // it, so the wait is bounded by time, not by a number of frames.
    std::vector<std::uint32_t> world = harness.SaveFrame("world");
    const bool swordDrawn = Testing::PollUntil([&] { return countIn(world, Colors::kSword) > 50u; },
                                               [&]
                                               {
                                                   harness.RunPasses(1);
                                                   world = harness.SaveFrame("world");
                                               });
    if (!swordDrawn)
        harness.Call([](GuiManager* manager)
                     { ADD_FAILURE() << "the sword was never drawn; the map objects:\n" << DescribeObjects(manager); });
    const auto count = [&world, &countIn](const Testing::SampleArtColor& color) { return countIn(world, color); };
    harness.Call(
        [](GuiManager* manager)
        {
            const Vector3f centre = FindGameView(manager->GetDesktop())->GetViewPosition();
            EXPECT_NEAR(centre.x, 300.0f, 1.0f);
            EXPECT_NEAR(centre.y, 250.0f, 1.0f);
        });
    // The map is drawn around the character: most of the frame is grass and road, not the clear
    // colour of the tiles without art.
    std::size_t drawn = 0;
    for (const std::uint32_t pixel : world)
        drawn += (pixel & 0x00FFFFFFu) != 0 ? 1 : 0;
    EXPECT_GT(drawn, world.size() / 2);
    // A figure shows at least a few hundred pixels of its body; two of them stand in view.
    EXPECT_GT(count(Colors::kBody), 2u * 400u) << "the own character and the trader";
    EXPECT_GT(count(Colors::kMonster), 2u * 800u) << "both monsters";
    EXPECT_GT(count(Colors::kSword), 50u) << "the sword on the ground";
    EXPECT_GT(count(Colors::kArmor), 500u) << "the own character's breastplate, a layer over its body";
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Find<ListBox>(manager, "Character List"), nullptr);
            // The game session's sprites, and the game window's view over them.
            EXPECT_NE(dynamic_cast<SpriteManager*>(manager->GetNamedObjects().at(kSpritesObjectName)),
                      nullptr);
            EXPECT_EQ(CountGameViews(manager->GetDesktop()), 1u);
        });
    // The character is remembered for this account on this server.
    EXPECT_EQ(SettingsRegistryKey().ReadString("A-" + HexEncode(std::string_view("guest")) + ".S-" +
                                               HexEncode(std::string_view("sample")) +
                                               ".Default Character Name"),
              "Newcomer");
    // The wallpaper is gone: the frame differs from the login frame almost everywhere.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < world.size() && i < login.size(); ++i)
        changed += world[i] != login[i] ? 1 : 0;
    EXPECT_GT(changed, world.size() / 2);
    EXPECT_EQ(harness.Stop(), 0);
}

TEST(ClientLoginDisplayTest, FailuresShowModalBoxesAndKeepTheWindow)
{
    ClientHarness harness;
    harness.Start({"-name", "ghost"});
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    harness.Call(
        [](GuiManager* manager)
        {
            // The preset name fills the box and the password is focused.
            EXPECT_EQ(Find<TextBox>(manager, "Name")->GetText(), u"ghost");
            Element* focused = manager->GetFocusedElement();
            Element* password = Find<TextBox>(manager, "Password");
            EXPECT_TRUE(focused == password || (focused != nullptr && focused->HasAncestor(password)));
        });
    harness.Type("wrong");
    harness.Press(SDLK_RETURN);
    harness.Click("Login");
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return ShowsText(manager, u"That account does not exist"); }));
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_FALSE(manager->IsWaiting());
            // The window stays with its fields; the box is modal.
            EXPECT_EQ(Find<TextBox>(manager, "Password")->GetText(), u"wrong");
            bool modal = false;
            for (std::size_t i = 0; i < manager->GetDesktop()->GetChildCount(); ++i)
                modal = modal || manager->GetDesktop()->GetChild(i)->HasFlag(Element::Modal);
            EXPECT_TRUE(modal);
        });
    harness.SaveFrame("login-failed");
    EXPECT_EQ(harness.Stop(), 0);
}

TEST(ClientLoginDisplayTest, ABadListEndsInABoxAndItsClosingEndsTheRun)
{
    struct Case
    {
        const char* what;
        bool signedList;
        const char16_t* shown;
    };
    const Case cases[] = {
        {"unsigned", false, u"The server list could not be verified."},
    };
    for (const Case& test : cases)
    {
        ClientHarness harness;
        harness.SetServerList(harness.SampleServerList(), test.signedList);
        harness.Start();
        ASSERT_TRUE(harness.RunUntil([&test](GuiManager* manager) { return ShowsText(manager, test.shown); }))
            << test.what;
        harness.Call([](GuiManager* manager) { EXPECT_EQ(Find<TextBox>(manager, "Name"), nullptr); });
        // The box's own button, the first of the modal form.
        harness.ClickElement(
            [](GuiManager* manager) -> Element*
            {
                Desktop* desktop = manager->GetDesktop();
                for (std::size_t i = 0; i < desktop->GetChildCount(); ++i)
                    if (desktop->GetChild(i)->HasFlag(Element::Modal))
                        return FirstButton(desktop->GetChild(i));
                throw std::runtime_error("No modal box is shown.");
            });
        // The box's closing fades the client out and ends it with 0.
        EXPECT_EQ(harness.Stop(), 0) << test.what;
    }
}

TEST(ClientLoginDisplayTest, ReloginShowsTheLoginScreenAgainInTheSameWindow)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    const std::uint32_t window =
        harness.Call([](GuiManager*) { return SDL_GetWindowID(SDL_GL_GetCurrentWindow()); });
    harness.Call(
        [](GuiManager* manager)
        {
            (*manager)[kReloginObjectName] = GC::New<BoolTagValue>(true);
            manager->RequestQuit();
        });
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return !AccountLoginShown(manager); }));
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown));
    harness.Call(
        [window](GuiManager* manager)
        {
            EXPECT_EQ(SDL_GetWindowID(SDL_GL_GetCurrentWindow()), window);
            EXPECT_TRUE(ShowsText(manager, u"Built "));
        });
    // Two list requests: one per login screen.
    EXPECT_EQ(harness.GetListRequestCount(), 2u);
    EXPECT_EQ(harness.Stop(), 0);
}

// The run ends with GC::Exit; a second run in the same process starts the engine afresh and
// logs in as the first did.
TEST(ClientLoginDisplayTest, ASecondRunInTheSameProcessWorksLikeTheFirst)
{
    for (int run = 0; run < 2; ++run)
    {
        ClientHarness harness;
        harness.Start({"-name", "guest"});
        ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << "run " << run << harness.GetStandardError();
        harness.Type("guest");
        harness.Click("Login");
        ASSERT_TRUE(harness.RunUntil(CharacterListShown(1)))
            << "run " << run;
        EXPECT_EQ(harness.Stop(), 0) << "run " << run;
    }
}

} // namespace
} // namespace Corvanth

namespace Corvanth
{
namespace
{

using namespace Testing;

TEST(ClientLoginDisplayTest, TheControlsTestReplacesTheLoginScreen)
{
    ClientHarness harness;
    harness.Start({"-ctest"});
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return Testing::ShowsText(manager->GetDesktop(), u"Sample window"); }));
    harness.RunPasses(10);
    harness.Call(
        [](GuiManager* manager)
        {
            EXPECT_EQ(Find<TextBox>(manager, "Name"), nullptr);
            EXPECT_TRUE(Testing::ShowsText(manager->GetDesktop(), u"Built "));
        });
    // No list was asked for.
    EXPECT_EQ(harness.GetListRequestCount(), 0u);
    harness.SaveFrame("controls-test");
    EXPECT_EQ(harness.Stop(), 0);
}

// The SoundFont loads on the music stream's worker while the login comes up; the login's music
// plays once it is there, without a frame waiting for it.
TEST(ClientLoginDisplayTest, TheLoginMusicStartsOnceTheSoundFontHasLoaded)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    ASSERT_TRUE(harness.RunUntil(
        [](GuiManager* manager)
        {
            const SoundManager* sounds = manager->GetSoundManager();
            const MidiStream* music = sounds->GetMusic();
            return music != nullptr && music->IsSoundFontLoaded() && !sounds->GetCurrentMusic().empty() &&
                   sounds->GetCurrentMusic() == sounds->GetRequestedMusic() && music->IsPlaying() &&
                   music->GetQueuedCount() > 0;
        }));
    harness.Call([](GuiManager* manager)
                 { EXPECT_EQ(manager->GetSoundManager()->GetCurrentMusic().rfind("MusDir/m", 0), 0u); });
    EXPECT_EQ(harness.Stop(), 0);
}

// A run that ends at its first frame, while the SoundFont is most likely still loading: the
// shut-down waits for the load and ends cleanly.
TEST(ClientLoginDisplayTest, ARunThatEndsAtItsFirstFrameEndsCleanly)
{
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager) { return manager->GetDesktop()->GetChildCount() > 0; }));
    EXPECT_EQ(harness.Stop(), 0) << harness.GetStandardError();
}

} // namespace
} // namespace Corvanth
