#pragma once
// The engine classes the client hands to scripts, added to every new script manager: "Creature"
// for the game's creatures and "Player" (derived from it) for players, the own one included.
// An instance stands for its creature and keeps it alive while the script can reach it; the
// members only read. Main thread.

#include "script/host/ScriptHost.h"
#include "script/vm/Squirrel.h"

namespace Corvanth::Model
{
class Creature;
}

namespace Corvanth::Script
{

inline constexpr const char16_t* kCreatureScriptClass = u"Creature";
inline constexpr const char16_t* kPlayerScriptClass = u"Player";

class ClientScriptInstaller : public ScriptInstaller
{
public:
    // Registers both classes for their engine types and creates them in the manager's VM.
    void Install(ScriptHost* host, ScriptManager* manager) override;

protected:
    ~ClientScriptInstaller() override = default;
};

// The creature the instance at the index stands for: only an instance of a class this installer
// registered in the VM's host, bound to an engine creature. Null otherwise (a script's own
// instance of the class, another class, no instance).
Model::Creature* GetScriptCreature(HSQUIRRELVM vm, SQInteger index);

} // namespace Corvanth::Script
