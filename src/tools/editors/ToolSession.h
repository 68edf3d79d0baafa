#pragma once
// The GM tools' way to the game: the game session while the player is in the game (the game
// view's look-up), the text shown when a tool is used outside it, and the own character's map
// and position. Main thread.

#include "game/view/controls/OwnPlayerText.h"

#include <cstdint>

namespace Corvanth
{

class GuiManager;

inline constexpr const char* kNotInGameText = "You are not currently in the game.";

struct ToolPosition
{
    std::int32_t map = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// The own character's map number and cell; false without a session, a character or a numbered map
// under it (the map is then -1).
bool GetOwnPosition(GuiManager* manager, ToolPosition& position);

} // namespace Corvanth
