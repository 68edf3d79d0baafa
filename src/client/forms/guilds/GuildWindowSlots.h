#pragma once
// The guild windows' part of the game window's slots: the session's guild list and guild
// information events open the list window and the information window under the toolbar's
// parent. Main thread.

namespace Corvanth
{

struct GameWindowSlots;

void FillGuildWindowSlots(GameWindowSlots& slots);

} // namespace Corvanth
