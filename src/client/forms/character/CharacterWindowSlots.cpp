/*
 * Fills the game window's table of callbacks with the character windows' handlers. Drop requests
 * get a mover from the session and go on to the quantity dialog, a change of creature goes to the
 * death screen, and the window buttons toggle their windows. The death screen and the inventory
 * window are made on first use and kept as tag values on the toolbar's form, so later calls find
 * the same object.
 */
#include "CharacterWindowSlots.h"

#include "DeathScreen.h"
#include "DropQuantityForm.h"
#include "InventoryWindow.h"
#include "ReligionForm.h"
#include "SkillsForm.h"
#include "SnoopingForm.h"
#include "SpellbookForm.h"
#include "StatsForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "game/session/models/ItemListModel.h"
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
const TagKey kInventoryWindowTag("Inventory Window");

// The session's SnoopingOpened.
constexpr std::size_t kSnoopingEvent = 15;

} // namespace

// The handlers capture nothing: each takes the session, form or manager it needs from its
// arguments, so the filled table is not bound to one toolbar.
void FillCharacterWindowSlots(GameWindowSlots& slots)
{
    slots.openDropQuantity = &OpenDropQuantity;
    slots.bindCreature = &BindCharacterWindows;
    slots.sessionEvents[kSnoopingEvent] = [](LowerGameToolbar&, Element* parent, GCObject* model)
    { SnoopingForm::Open(parent, dynamic_cast<ItemListModel*>(model)); };
    slots.windowButtons["Inventory Button"] = &ToggleInventoryWindow;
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
    // The session is asked for a model on each drop, and one that cannot move items throws before
    // any dialog opens.
    auto* mover = dynamic_cast<ItemMover*>(toolbar.GetSession()->CreateEquipmentModel());
    if (mover == nullptr)
        ThrowNullPointerException("mover");
    const ItemCell& cell = args.GetCell();
    DropQuantityForm::Open(args.GetSpace(), cell.x, cell.y, cell.z, parent, mover, args.GetItem());
}

void BindCharacterWindows(LowerGameToolbar& toolbar, Sprite*, Sprite* newCreature)
{
    // The old creature is not needed, because the death screen remembers whom it watches and
    // unsubscribes by itself. A new sprite that is null or no creature arrives as null, which ends
    // the watching and closes a shown screen.
    GetDeathScreen(toolbar)->SetWatchedCreature(dynamic_cast<Model::Creature*>(newCreature));
}

DeathScreen* GetDeathScreen(LowerGameToolbar& toolbar)
{
    Control* form = toolbar.GetForm();
    // A tag value of another type falls through and is replaced by a new screen below.
    if (form->GetTagValues().Has(kDeathScreenTag))
        if (auto* screen = dynamic_cast<DeathScreen*>(form->GetTagValue(kDeathScreenTag)))
            return screen;
    DeathScreen* screen = DeathScreen::Create(toolbar.GetSession(), toolbar.GetParent());
    form->SetTagValue(kDeathScreenTag, screen);
    return screen;
}

InventoryWindow* GetInventoryWindow(LowerGameToolbar& toolbar)
{
    Control* form = toolbar.GetForm();
    if (form->GetTagValues().Has(kInventoryWindowTag))
        if (auto* window = dynamic_cast<InventoryWindow*>(form->GetTagValue(kInventoryWindowTag)))
            return window;
    auto* window = GC::New<InventoryWindow>(toolbar.GetParent(), toolbar.GetSession());
    form->SetTagValue(kInventoryWindowTag, window);
    return window;
}

void ToggleInventoryWindow(LowerGameToolbar& toolbar)
{
    InventoryWindow* window = GetInventoryWindow(toolbar);
    // Handing the window's own IsExpanded back to Open keeps its layout; the inventory form's
    // resize button passes the opposite value.
    if (window->IsOpen())
        window->Close();
    else
        window->Open(window->IsExpanded());
}

} // namespace Corvanth
