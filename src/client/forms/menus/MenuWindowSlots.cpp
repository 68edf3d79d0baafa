/*
 * Connects the game window's slots to the menu windows through small callbacks that capture
 * nothing. The main menu's key slot only opens it, while the toolbar buttons toggle.
 */
#include "MenuWindowSlots.h"

#include "LogoffForm.h"
#include "MainMenuForm.h"
#include "SocialForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "gui/Control.h"

namespace Corvanth
{

void FillMenuWindowSlots(GameWindowSlots& slots)
{
    slots.openMainMenu = [](GuiManager* manager) { GetMenuMonitor(manager)->Open(); };
    slots.openLogoff = [](Element* container) { LogoffForm::Open(container); };
    // The key is the button's name, and assigning it replaces an earlier entry.
    slots.windowButtons["Settings Button"] = [](LowerGameToolbar& toolbar)
    { GetMenuMonitor(toolbar.GetForm()->GetManager())->Toggle(); };
    slots.windowButtons["Social Button"] = [](LowerGameToolbar& toolbar)
    { GetSocialMonitor(toolbar.GetForm()->GetManager())->Toggle(); };
}

} // namespace Corvanth
