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

// A host over the client's file system with the client's pattern; no installers, no classes.
ScriptHost* CreateClientScriptHost(VirtualFileSystem* fileSystem);

// The player creature of the manager's current game session; null without one.
GCObject* FindScriptTestCreature(GuiManager* manager);

// Reads the scripts afresh into a new manager, builds a Test2 from "Test2@", runs its
// constructor and then MyMethod with the creature (none when null); failures inside the script
// calls are ignored. Any other failure is handed to report as one line instead of escaping the
// chat command; the result tells whether the test ran.
bool RunScriptTest(GuiManager* manager, GCObject* creature, const std::function<void(const std::u16string&)>& report);

} // namespace Script
} // namespace Corvanth
