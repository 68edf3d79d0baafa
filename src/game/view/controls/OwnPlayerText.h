#pragma once
// What the windows, the item pictures and the tools ask of the own player through the GUI
// manager: the current game session, a text of the player's data, and the item-use request.
// Main thread.

#include <string>
#include <string_view>

namespace Corvanth
{

class ClientGameSession;
class GameSession;
class GuiManager;
class Object;

// The network service's current stage when it is a game session of the current chain, else null
// (also for a null manager).
GameSession* GetGameSession(GuiManager* manager);
// The same session as the client's, or null.
ClientGameSession* GetClientGameSession(GuiManager* manager);
// The text under key of the own player's data; empty without a manager, a session or a player.
std::string GetOwnPlayerText(GuiManager* manager, std::string_view key);
// Asks the server to use the item: for an item in an inventory, channel 11 with 67 and the
// cell number (y * 5 + x + 1) modulo 256. False when nothing was sent.
bool SendItemUse(ClientGameSession* session, Object* item);

} // namespace Corvanth
