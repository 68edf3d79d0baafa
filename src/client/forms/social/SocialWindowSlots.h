#pragma once
// The social windows' part of the game window's slots: the who's-online answers open their
// window, the toolbar's party tracker follows the creature it binds, gives the status header
// and opens the party window, the party key opens it or the join window, and the game view's
// menu input opens the player context menu.
// Main thread.

namespace Corvanth
{

class LowerGameToolbar;
class PartyTracker;
struct GameWindowSlots;

void FillSocialWindowSlots(GameWindowSlots& slots);

// The party tracker the toolbar holds, made on the first call.
PartyTracker* GetPartyTracker(LowerGameToolbar& toolbar);

} // namespace Corvanth
