#pragma once
// The client's script host and the script test of the "test" chat command. Main thread.

#include "core/GCObject.h"

#include <functional>
#include <string>

namespace Corvanth
{

class GuiManager;
class VirtualFileSystem;

namespace Script
{

class ScriptHost;

// The pattern that names the script of a class: class Test2 lives in "Scripts/test2".
inline constexpr const char16_t* kClientScriptNamePattern = u"Scripts/{Class Name}";

// A host over the client's file system with the client's pattern, whose managers know the
// client's classes (ClientScriptInstaller).
ScriptHost* CreateClientScriptHost(VirtualFileSystem* fileSystem);

// The player creature of the manager's current game session; null without one.
GCObject* FindScriptTestCreature(GuiManager* manager);

// Reads the scripts afresh into a new manager, builds a Test2 from "Test2@", runs its
// constructor and then MyMethod with the creature (none when null); failures inside the script
// calls are ignored. What MyMethod returns, when it is a text or a whole number, is handed to
// report as one line for the player; so is any other failure, instead of escaping the chat
// command. The result tells whether the test ran.
bool RunScriptTest(GuiManager* manager, GCObject* creature, const std::function<void(const std::u16string&)>& report);

} // namespace Script
} // namespace Corvanth
