#pragma once
// The character windows' part of the game window's slots: the toolbar's drop requests go through
// the drop-quantity dialog, its inventory, spell, skill, stats and religion buttons toggle those
// windows, a snoop opens the snooping window, and the creature it binds is watched by the
// toolbar's death screen. Main thread.

namespace Corvanth
{

class DeathScreen;
class Element;
class InventoryWindow;
class ItemDropEventArgs;
class LowerGameToolbar;
class Sprite;
struct GameWindowSlots;

void FillCharacterWindowSlots(GameWindowSlots& slots);

// A drop of the game window or a bank window, with a mover of the toolbar's session.
void OpenDropQuantity(LowerGameToolbar& toolbar, Element* parent, ItemDropEventArgs& args);
// The toolbar's creature changed: the death screen follows the new one.
void BindCharacterWindows(LowerGameToolbar& toolbar, Sprite* oldCreature, Sprite* newCreature);
// The death screen the toolbar holds, made on the first call.
DeathScreen* GetDeathScreen(LowerGameToolbar& toolbar);
// The inventory window the toolbar holds, made on the first call.
InventoryWindow* GetInventoryWindow(LowerGameToolbar& toolbar);
// "Inventory Button": closes the open window, else opens it in its remembered layout.
void ToggleInventoryWindow(LowerGameToolbar& toolbar);

} // namespace Corvanth
