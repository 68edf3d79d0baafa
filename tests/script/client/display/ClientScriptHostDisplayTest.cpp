// The whole client with the script host the program installs: the GUI manager keeps it, and the
// "test" hook runs the sample scripts, before and after entering the game.

#include "client/ClientHooks.h"
#include "client/Screenshot.h"
#include "client/display/LoginTestSupport.h"
#include "core/Text.h"
#include "gui/GuiManager.h"
#include "script/client/ClientScripting.h"
#include "script/host/ScriptHost.h"

#include <gtest/gtest.h>

namespace Corvanth::Script
{
namespace
{

using namespace Corvanth::Testing;

// Installs the script hooks as Velmor.Client does, for one test.
class ScriptHooksInstalled
{
public:
    ScriptHooksInstalled()
    {
        ClientHooks& hooks = ClientHooks::Process();
        hooks.createScriptHost = [](VirtualFileSystem* fileSystem) -> GCObject*
        { return CreateClientScriptHost(fileSystem); };
        hooks.runScriptTest = [](GuiManager* manager, const std::u16string&)
        { return RunScriptTest(manager, FindScriptTestCreature(manager), &ShowGameMessage); };
    }
    ~ScriptHooksInstalled()
    {
        ClientHooks::Process().createScriptHost = nullptr;
        ClientHooks::Process().runScriptTest = nullptr;
    }
};

TEST(ClientScriptHostDisplayTest, TestHookRunsTheSampleScriptsAndReportsWhatStopsIt)
{
    const ScriptHooksInstalled hooks;
    ClientHarness harness;
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(AccountLoginShown)) << harness.GetStandardError();
    EXPECT_TRUE(harness.Call(
        [](GuiManager* manager)
        {
            auto* host = dynamic_cast<ScriptHost*>(manager->GetCommandTable());
            return host != nullptr && host->GetScriptNamePattern() == u"Scripts/{Class Name}";
        }));
    // No player yet: Test2 is built from data/Scripts/test2 and its method gets no creature.
    EXPECT_TRUE(harness.Call([](GuiManager* manager) { return ClientHooks::Process().runScriptTest(manager, u""); }));
    EXPECT_EQ(harness.GetStandardError().find("Compile error"), std::string::npos) << harness.GetStandardError();

    ASSERT_TRUE(LogInAsNewcomer(harness));
    ASSERT_TRUE(harness.RunUntil([](GuiManager* manager)
                                 { return FindScriptTestCreature(manager) != nullptr && !manager->IsWaiting(); }));
    // The player's type has no script class in the client, so the call stops at its argument,
    // with one line in the game's messages instead of an exception out of the chat command.
    const std::size_t before = harness.GetGameMessages().size();
    EXPECT_FALSE(harness.Call([](GuiManager* manager) { return ClientHooks::Process().runScriptTest(manager, u""); }));
    const std::vector<std::u16string> messages = harness.GetGameMessages();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(ToUtf8(messages.back()), "Script test failed: Parameter is a GC object without a proper type. Can't "
                                       "push.\n\nType: Corvanth.Model.Player");
    EXPECT_EQ(harness.Stop(), 0);
}

} // namespace
} // namespace Corvanth::Script
