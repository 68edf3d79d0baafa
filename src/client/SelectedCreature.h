#pragma once
// What the character windows show: the game session of a GUI manager and the creature its game
// view follows. Both fail with the argument-null error when the game has no session or view, as
// a window without a game cannot show anything. Main thread.

namespace Corvanth
{

class GameSession;
class GuiManager;

namespace Model
{
class Creature;
}

// The current connection stage of the manager's net service as a game session.
GameSession* GetCurrentGameSession(GuiManager* manager);
// The single sprite the session's current game view steers, when it is a creature; else null.
Model::Creature* GetSelectedCreature(GameSession* session);

// The same without the failure: null without a session or game view. The session itself is found
// without failing by the game view's FindCurrentGameSession.
Model::Creature* FindSelectedCreature(GameSession* session);

} // namespace Corvanth
