#include "CharacterWindowSlots.h"

#include "DeathScreen.h"
#include "DropQuantityForm.h"
#include "ReligionForm.h"
#include "SkillsForm.h"
#include "SpellbookForm.h"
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
    slots.windowButtons["Spells Button"] = [](LowerGameToolbar& toolbar)
    { GetSpellbookMonitor(toolbar.GetForm()->GetManager())->Toggle(); };
    slots.windowButtons["Skills Button"] = [](LowerGameToolbar& toolbar)
    { GetSkillsMonitor(toolbar.GetForm()->GetManager())->Toggle(); };
    slots.windowButtons["Stats Button"] = [](LowerGameToolbar& toolbar)
    { GetStatsMonitor(toolbar.GetForm()->GetManager())->Toggle(); };
    slots.windowButtons["Quest Log Button"] = [](LowerGameToolbar& toolbar)
    { GetReligionMonitor(toolbar.GetForm()->GetManager())->Toggle(); };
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
