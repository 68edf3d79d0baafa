#pragma once
// The engine classes the client hands to scripts, added to every new script manager: "Creature"
// for the game's creatures and "Player" (derived from it) for players, the own one included.
// An instance stands for its creature and keeps it alive while the script can reach it; the
// members only read. Main thread.

#include "script/host/ScriptHost.h"
#include "script/vm/Squirrel.h"

#include <cstdint>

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
    // Creates both classes in the manager's VM. They are registered for their engine types once
    // per host and keep their tags in every later manager, so that a "~test" typed again and
    // again does not fill the host's tag table.
    void Install(ScriptHost* host, ScriptManager* manager) override;

    void Trace() override;

protected:
    ~ClientScriptInstaller() override = default;

private:
    ScriptHost* m_host = nullptr;
    std::uint32_t m_creatureTag = 0;
    std::uint32_t m_playerTag = 0;
};

// The creature the instance at the index stands for: only an instance of a class this installer
// registered in the VM's host, bound to an engine creature. Null otherwise (a script's own
// instance of the class, another class, no instance).
Model::Creature* GetScriptCreature(HSQUIRRELVM vm, SQInteger index);

} // namespace Corvanth::Script
