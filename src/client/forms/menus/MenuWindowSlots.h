#pragma once
// The menus' part of the game window's slots: Escape's main menu, F10's log-off question, and the
// toolbar's "Settings Button" (the main menu) and "Social Button" (the social window), which open
// or close their window. Main thread.

namespace Corvanth
{

struct GameWindowSlots;

void FillMenuWindowSlots(GameWindowSlots& slots);

} // namespace Corvanth
