// The whole client with the script host the program installs: the GUI manager keeps it, and the
// "test" chat command runs the sample scripts with the player creature, before and after a
// relogin; what the script returns is the player's status line.

#include "client/ClientHooks.h"
#include "client/Screenshot.h"
#include "client/display/LoginTestSupport.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/view/controls/StatusMessageArea.h"
#include "gui/GuiManager.h"
#include "script/ScriptBindingTestSupport.h"
#include "script/client/ClientScriptInstaller.h"
#include "script/client/ClientScripting.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptManager.h"
#include "world/sprites/SpriteListing.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth::Script
{
namespace
{

using namespace Corvanth::Testing;
using Testing::ManagerCatcher;

// The catcher of the host the client made last (each session makes one); client thread only.
ManagerCatcher* g_catcher = nullptr;

// Installs the script hooks as Velmor.Client does, for one test, with a catcher in every host.
class ScriptHooksInstalled
{
public:
    ScriptHooksInstalled()
    {
        ClientHooks& hooks = ClientHooks::Process();
        hooks.createScriptHost = [](VirtualFileSystem* fileSystem) -> GCObject*
        {
            ScriptHost* host = CreateClientScriptHost(fileSystem);
            g_catcher = GC::New<ManagerCatcher>();
            host->AddInstaller(g_catcher);
            return host;
        };
        hooks.runScriptTest = [](GuiManager* manager, const std::u16string&)
        { return RunScriptTest(manager, FindScriptTestCreature(manager), &ShowGameMessage); };
    }
    ~ScriptHooksInstalled()
    {
        ClientHooks::Process().createScriptHost = nullptr;
        ClientHooks::Process().runScriptTest = nullptr;
        g_catcher = nullptr;
    }
};

ScriptHost* HostOf(GuiManager* manager)
{
    return dynamic_cast<ScriptHost*>(manager->GetCommandTable());
}

// The creature the last run's MyMethod got, as the script kept it in "lastScriptTestCreature".
GCObject* CreatureMyMethodGot()
{
    if (g_catcher == nullptr || g_catcher->last == nullptr)
        return nullptr;
    HSQUIRRELVM vm = g_catcher->last->GetVm()->GetHandle();
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, u"lastScriptTestCreature", -1);
    GCObject* creature = sq_get(vm, -2) >= 0 ? GetScriptCreature(vm, -1) : nullptr;
    sq_settop(vm, top);
    return creature;
}

// The line the sample script gives for the player as the client sees it now.
std::u16string ExpectedLine(GuiManager* manager, int call)
{
    auto* player = dynamic_cast<Model::Creature*>(FindScriptTestCreature(manager));
    if (player == nullptr)
        return u"<no player>";
    std::int32_t map = -1;
    if (SpriteLocation* space = player->GetSpace(); space == nullptr || !space->GetTileMapId(map))
        map = -1;
    const TilePosition tile = player->GetCurrentTile();
    return u"Test2 sees " + player->GetDisplayName() + u", level " + IntToWString(player->GetLevel()) + u", " +
           (player->IsDead() ? u"dead" : u"alive") + u", at " + IntToWString(tile.x) + u", " + IntToWString(tile.y) +
           u", " + IntToWString(tile.z) + u" on map " + IntToWString(map) + u" (call " + IntToWString(call) + u").";
}

std::u16string NewestStatusLine(GuiManager* manager)
{
    LowerGameToolbar* toolbar = LowerGameToolbar::Find(manager);
    if (toolbar == nullptr || toolbar->GetStatusArea()->GetLineCount() == 0)
        return u"<none>";
    return toolbar->GetStatusArea()->GetLine(0)->GetText();
}

// The band in frame pixels where the status area's newest line shows: its lines stack upwards
// from its top edge.
struct PixelRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

PixelRect StatusAreaPixels(ClientHarness& harness)
{
    return harness.Call(
        [&harness](GuiManager* manager)
        {
            Element* area = LowerGameToolbar::Find(manager)->GetStatusArea();
            const float scale = static_cast<float>(harness.GetFrameWidth()) / manager->GetScreenRectangleF().Width();
            const RectF client = area->GetClientRectangle();
            const PointF topLeft = area->ClientToScreen(PointF{client.left, client.top});
            const PointF bottomRight = area->ClientToScreen(PointF{client.right, client.bottom});
            constexpr float kLineBand = 24.0f;
            return PixelRect{static_cast<int>(topLeft.x * scale), static_cast<int>((topLeft.y - kLineBand) * scale),
                             static_cast<int>(bottomRight.x * scale), static_cast<int>(bottomRight.y * scale)};
        });
}

// Pixels of the rectangle in the near-white of the status text, which neither the ground nor the
// toolbar shows.
int TextPixels(const std::vector<std::uint32_t>& frame, int width, const PixelRect& rect)
{
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
        {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x);
            const std::uint32_t pixel = at < frame.size() ? frame[at] : 0;
            if ((pixel & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 200 && ((pixel >> 16) & 0xFF) > 200)
                ++count;
        }
    return count;
}

// Types "~test" into the chat line as a player does and waits for its status line.
void TypeTestCommand(ClientHarness& harness)
{
    harness.Type("~test");
    harness.Press(SDLK_RETURN);
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return NewestStatusLine(manager).starts_with(u"Test2 sees "); }))
        << harness.GetStandardError();
}

TEST(ClientScriptHostDisplayTest, TestCommandHandsThePlayerToTheScriptAlsoAfterARelogin)
{
    const ScriptHooksInstalled hooks;
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    EXPECT_TRUE(harness.Call([](GuiManager* manager)
                             { return HostOf(manager) != nullptr && HostOf(manager)->GetScriptNamePattern() == u"Scripts/{Class Name}"; }));
    // No player yet: Test2 is built from data/Scripts/test2 and its method gets no creature.
    EXPECT_TRUE(harness.Call([](GuiManager* manager) { return ClientHooks::Process().runScriptTest(manager, u""); }));
    EXPECT_EQ(harness.Call([](GuiManager*) { return CreatureMyMethodGot(); }), nullptr);
    EXPECT_EQ(harness.GetStandardError().find("Compile error"), std::string::npos) << harness.GetStandardError();

    for (int session = 0; session < 2; ++session)
    {
        SCOPED_TRACE(session == 0 ? "first login" : "after the relogin");
        ASSERT_TRUE(harness.EnterWorld()) << harness.GetStandardError();
        const std::vector<std::uint32_t> before = harness.SaveFrame("script-test-before-" + std::to_string(session));
        const std::size_t messages = harness.GetGameMessages().size();
        TypeTestCommand(harness);
        if (HasFatalFailure())
            return;
        harness.Call(
            [](GuiManager* manager)
            {
                // MyMethod got the player itself, and its text is the newest status line.
                EXPECT_EQ(CreatureMyMethodGot(), FindScriptTestCreature(manager));
                EXPECT_NE(CreatureMyMethodGot(), nullptr);
                EXPECT_EQ(ToUtf8(NewestStatusLine(manager)), ToUtf8(ExpectedLine(manager, 1)));
            });
        const std::vector<std::u16string> shown = harness.GetGameMessages();
        ASSERT_EQ(shown.size(), messages + 1);
        EXPECT_TRUE(shown.back().starts_with(u"Test2 sees Newcomer, level ")) << ToUtf8(shown.back());
        EXPECT_EQ(shown.back().find(u"Script test failed"), std::u16string::npos);

        // The line is drawn in the toolbar's status area.
        harness.RunPasses(5);
        const std::vector<std::uint32_t> after = harness.SaveFrame("script-test-after-" + std::to_string(session));
        const PixelRect area = StatusAreaPixels(harness);
        EXPECT_EQ(TextPixels(before, harness.GetFrameWidth(), area), 0);
        EXPECT_GT(TextPixels(after, harness.GetFrameWidth(), area), 100);

        if (session == 0)
        {
            // F9 goes back to the login, which drops the host with the session; the next
            // session gets its own.
            harness.Press(SDLK_F9);
            ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
            harness.Call(
                [](GuiManager* manager)
                {
                    EXPECT_NE(HostOf(manager), nullptr);
                    if (auto* name = Find<TextBox>(manager, "Name"))
                        name->Clear();
                });
        }
    }
    EXPECT_EQ(harness.Stop(), 0);
}

} // namespace
} // namespace Corvanth::Script
