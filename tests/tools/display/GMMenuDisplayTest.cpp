// The GM menu inside the running client: the GM key with and without the "GM" tag, each button
// starting its tool and closing the menu, and the server's menu asked for through chat.

#include "ToolsDisplaySupport.h"
#include "client/ClientHooks.h"
#include "client/forms/game/GameWindowSlots.h"
#include "game/session/stage/ClientGameSession.h"
#include "gui/controls/SForm.h"
#include "tools/editors/GMMenu.h"
#include "tools/editors/ScriptEditorForm.h"
#include "tools/editors/SpawnEditorForm.h"

#include <SDL.h>

namespace Corvanth
{
namespace
{

using namespace Testing;
using Bytes = std::vector<std::uint8_t>;

// Opens the GM menu in a live client and checks who may open it, what its buttons start and that
// each click closes it. SetUp installs the menu's hooks and puts a counter in place of the map
// editor; the other tools are recognised by their windows on the desktop or by the chat line the
// test server receives. The hooks are process-wide, so TearDown resets them once the client has
// stopped. Tests that need the game enter the world and then give the session the "GM" tag.
class GMMenuDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGMMenuHooks();
        // Assigned after the menu's hooks are installed, so the counter is the handler that stays
        // in place.
        ClientHooks::Process().openMapEditor = [this](GuiManager*) { ++m_mapEditors; };
    }
    void TearDown() override
    {
        // The client stops first, so nothing can call a hook while it is reset. The map editor
        // hook captures this fixture and must not outlive it.
        m_harness.Stop();
        ClientHooks::Process().openMapEditor = nullptr;
        ClientHooks::Process().openGmMenu = nullptr;
        GameWindowSlots::Process().toggleGmMenu = nullptr;
    }

    void EnterAsGm()
    {
        ASSERT_TRUE(EnterWorld(m_harness)) << m_harness.GetStandardError();
        m_harness.Call([](GuiManager* manager) { GetClientGameSession(manager)->AddTag("GM"); });
    }
    bool MenuOpen()
    {
        return m_harness.Call(
            [](GuiManager* manager)
            {
                // Looks the monitor up with Find because GetGMMenuMonitor would open the menu, and
                // the check would then change what it is meant to observe.
                auto* monitor =
                    dynamic_cast<GMMenuMonitor*>(WindowMonitor::Find(manager, GMMenuMonitor::kWindowName));
                return monitor != nullptr && monitor->IsOpen();
            });
    }
    void OpenMenu()
    {
        // Asking for the monitor is enough to open the menu, so the result is not used.
        m_harness.Call([](GuiManager* manager) { GetGMMenuMonitor(manager); });
        m_harness.RunPasses(2);
    }
    void ClickMenuButton(const std::string& name)
    {
        // The menu must already be open: on a closed one, this lookup would open it again and hide
        // that state from the test.
        m_harness.ClickElement([&](GuiManager* manager)
                               { return GetGMMenuMonitor(manager)->GetMenu()->FindControl(name); });
        m_harness.RunPasses(2);
    }
    std::vector<Bytes> Received(int channel)
    {
        std::vector<Bytes> received;
        m_harness.CallServer([&](TestGameServer& server) { received = server.GetReceivedOn(channel); });
        return received;
    }
    std::size_t FormsOf(const std::string& typeName)
    {
        return m_harness.Call(
            [&](GuiManager* manager)
            {
                std::size_t count = 0;
                Element* desktop = manager->GetDesktop();
                // Desktop children without a controller are skipped. The others are matched by
                // their dynamic type, looking for the name as a part of typeid's text because that
                // text may carry extra characters that depend on the compiler.
                for (std::size_t index = 0; index < desktop->GetChildCount(); ++index)
                    if (WindowController* controller = GetFormController(desktop->GetChild(index)))
                        count += std::string(typeid(*controller).name()).find(typeName) != std::string::npos
                                     ? 1
                                     : 0;
                return count;
            });
    }

    ClientHarness m_harness;
    int m_mapEditors = 0;
};

TEST_F(GMMenuDisplayTest, GmKeyTogglesTheMenuOnlyForGameMasters)
{
    ASSERT_TRUE(EnterWorld(m_harness)) << m_harness.GetStandardError();
    // The same key press is tried first without the tag, when it must do nothing, and then twice
    // with it, to open and to close.
    m_harness.Press(SDLK_F12);
    m_harness.RunPasses(2);
    EXPECT_FALSE(MenuOpen());

    m_harness.Call([](GuiManager* manager) { GetClientGameSession(manager)->AddTag("GM"); });
    m_harness.Press(SDLK_F12);
    m_harness.RunPasses(2);
    EXPECT_TRUE(MenuOpen());
    m_harness.SaveFrame("gm-menu");
    m_harness.Press(SDLK_F12);
    m_harness.RunPasses(2);
    EXPECT_FALSE(MenuOpen());
}

TEST_F(GMMenuDisplayTest, EachButtonStartsItsToolAndClosesTheMenu)
{
    EnterAsGm();
    const std::string buttons[] = {"Map Editor", "Script Editor", "Spawn Editor", "Portable Menu"};
    for (const std::string& button : buttons)
    {
        SCOPED_TRACE(button);
        // Each click closes the menu, so it is opened afresh for every button.
        OpenMenu();
        ASSERT_TRUE(MenuOpen());
        ClickMenuButton(button);
        EXPECT_FALSE(MenuOpen());
    }
    EXPECT_EQ(m_mapEditors, 1);
    EXPECT_EQ(FormsOf("ScriptEditorForm"), 1u);
    EXPECT_EQ(FormsOf("SpawnEditorForm"), 1u);
    // The chat line is compared byte for byte, 13 bytes with no terminator.
    const Bytes command{'G', 'M', ' ', 'M', 'E', 'X', 'E', 'C', ' ', 'M', 'E', 'N', 'U'};
    // The line reaches the server some time after the click, so the test keeps polling what has
    // arrived on channel 1.
    ASSERT_TRUE(m_harness.RunUntil(
        [&](GuiManager*)
        {
            for (const Bytes& line : Received(1))
                if (line == command)
                    return true;
            return false;
        }));
    EXPECT_TRUE(m_harness.Call([](GuiManager* manager) { return MessageBoxTexts(manager).empty(); }));
}

TEST_F(GMMenuDisplayTest, SpawnEditorWhileOpenComesForwardInsteadOfASecondWindow)
{
    EnterAsGm();
    // The script editor is opened second and so covers the spawn editor. The button must then
    // raise the existing window: the count stays at 1 and the spawn editor becomes the top window.
    m_harness.Call(
        [](GuiManager* manager)
        {
            GetSpawnEditorMonitor(manager);
            ScriptEditorForm::Open(manager->GetDesktop());
        });
    m_harness.RunPasses(2);
    OpenMenu();
    ClickMenuButton("Spawn Editor");
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(FormsOf("SpawnEditorForm"), 1u);
    m_harness.Call(
        [](GuiManager* manager)
        { EXPECT_NE(dynamic_cast<SpawnEditorForm*>(GetFormController(TopWindow(manager))), nullptr); });
}

TEST_F(GMMenuDisplayTest, PortableMenuOutsideTheGameSaysThePlayerIsNotInTheGame)
{
    // Stops at the account login, so there is no game session to send the command through. The
    // menu still closes, and a message box gives the reason.
    m_harness.Start();
    ASSERT_TRUE(m_harness.RunUntil(AccountLoginShown)) << m_harness.GetStandardError();
    OpenMenu();
    ClickMenuButton("Portable Menu");
    EXPECT_FALSE(MenuOpen());
    EXPECT_TRUE(m_harness.RunUntil(
        [](GuiManager* manager) { return MessageBoxShows(manager, u"You are not currently in the game."); }));
}

} // namespace
} // namespace Corvanth
