#pragma once
// The answers to the own creature's selected action (a spell or skill): ResolveActionTarget while
// the action is prepared (it may answer the server's targeting request, aim a self-targeted press
// at the caster, or cancel) and PerformAction when it runs (the mana check, then the action
// packet on channel 15 or 16, a trade request or a creation window). Both do nothing for a
// creature the player does not control. Main thread only.

#include <string>

namespace Corvanth
{

class ClientGameSession;
class SpellEventArgs;
class StorageObject;
class opacket;

namespace Model
{
class Creature;
class SelectedActionEventArgs;
} // namespace Model

// The session of the creature's world, or null.
ClientGameSession* FindClientSession(Model::Creature* creature);

void ResolveActionTarget(ClientGameSession* session, Model::SelectedActionEventArgs& args,
                         Model::Creature* creature);
void PerformAction(Model::Creature* creature, SpellEventArgs& args, ClientGameSession* session);

// The "Targeting" and "Targeting (legacy)" texts of an action's template.
void GetTargeting(StorageObject* actionTemplate, std::string& targeting, std::string& legacyTargeting);
// The "Action" text of an action's template.
std::string GetActionKind(StorageObject* actionTemplate);

} // namespace Corvanth
