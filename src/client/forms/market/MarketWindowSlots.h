#pragma once
// The trade windows' part of the game window's slots: the session's bank, merchant-list and
// skill-creation events open the bank, the merchant's shop and the creation windows, and the
// market keys open the market list. Main thread.

namespace Corvanth
{

struct GameWindowSlots;

void FillMarketWindowSlots(GameWindowSlots& slots);

} // namespace Corvanth
