#pragma once
// The creature that the character windows show: the one sprite that the game window's view
// steers, as the session's sprite manager holds that view. Main thread.

namespace Corvanth
{

class GameSession;

namespace Model
{
class Creature;
}

// The single selected sprite of the session's current game view when it is a creature, else
// null. A null session, or a sprite manager without a game view, throws the argument-null error.
Model::Creature* GetSelectedCreature(GameSession* session);

} // namespace Corvanth
