#include "CharacterWindowSlots.h"

#include "DeathScreen.h"
#include "DropQuantityForm.h"
#include "ReligionForm.h"
#include "StatsForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "game/model/creatures/Creature.h"
#include "game/session/models/ItemMover.h"
#include "game/view/controls/ItemDropEventArgs.h"
#include "gui/Control.h"
#include "gui/GuiManager.h"
#include "net/session/GameSession.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/Object.h"

namespace Corvanth
{
namespace
{

// The toolbar's form keeps the death screen, so it lives exactly as long as the toolbar.
const TagKey kDeathScreenTag("Death Screen");

} // namespace

void FillCharacterWindowSlots(GameWindowSlots& slots)
{
    slots.openDropQuantity = &OpenDropQuantity;
    slots.bindCreature = &BindCharacterWindows;
    AddCharacterSheetButtons(slots);
}

void AddCharacterSheetButtons(GameWindowSlots& slots)
{
    // Chained, so that the buttons of the other windows keep their openers.
    slots.windowButton = [previous = slots.windowButton](LowerGameToolbar& toolbar, std::string_view button)
    {
        GuiManager* manager = toolbar.GetForm()->GetManager();
        if (button == "Stats Button")
            GetStatsMonitor(manager)->Toggle();
        else if (button == "Quest Log Button")
            GetReligionMonitor(manager)->Toggle();
        else if (previous)
            previous(toolbar, button);
    };
}

void OpenDropQuantity(LowerGameToolbar& toolbar, Element* parent, ItemDropEventArgs& args)
{
    auto* mover = dynamic_cast<ItemMover*>(toolbar.GetSession()->CreateEquipmentModel());
    if (mover == nullptr)
        ThrowNullPointerException("mover");
    const ItemCell& cell = args.GetCell();
    DropQuantityForm::Open(args.GetSpace(), cell.x, cell.y, cell.z, parent, mover, args.GetItem());
}

void BindCharacterWindows(LowerGameToolbar& toolbar, Sprite*, Sprite* newCreature)
{
    GetDeathScreen(toolbar)->SetWatchedCreature(dynamic_cast<Model::Creature*>(newCreature));
}

DeathScreen* GetDeathScreen(LowerGameToolbar& toolbar)
{
    Control* form = toolbar.GetForm();
    if (form->GetTagValues().Has(kDeathScreenTag))
        if (auto* screen = dynamic_cast<DeathScreen*>(form->GetTagValue(kDeathScreenTag)))
            return screen;
    DeathScreen* screen = DeathScreen::Create(toolbar.GetSession(), toolbar.GetParent());
    form->SetTagValue(kDeathScreenTag, screen);
    return screen;
}

} // namespace Corvanth
