#pragma once
// The creature the character windows show: the one sprite the game session's view steers, when
// it is a creature. Main thread.

namespace Corvanth
{

class GameSession;
class GuiManager;

namespace Model
{
class Creature;
} // namespace Model

// Null when the view steers no sprite, several or one that is no creature. A null session, or a
// session whose sprites have no game view, throws the argument-null error.
Model::Creature* GetSelectedCreature(GameSession* session);
// The same for the current game session of the manager's network service; null without a
// session or a game view, so that a window refreshed then shows nothing.
Model::Creature* FindSelectedCreature(GuiManager* manager);

} // namespace Corvanth
