#include "SocialWindowSlots.h"

#include "JoinPartyForm.h"
#include "PartyTracker.h"
#include "PlayerContextMenu.h"
#include "WhosOnlineForm.h"
#include "client/forms/game/GameWindowSlots.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "game/model/creatures/Creature.h"
#include "game/view/frame/GameControlBase.h"
#include "gui/Control.h"
#include "game/session/models/OnlinePlayerListModel.h"

#include <cstdio>
#include <exception>

namespace Corvanth
{
namespace
{

// The toolbar's form keeps the tracker, so it lives exactly as long as the toolbar.
const TagKey kPartyTrackerTag("Party Tracker");

void OpenSpriteMenu(const std::u16string& title, Element* parent, Sprite* sprite, GameControlBase* view)
{
    // Called from the view's input handling, which must not see a window's failure.
    try
    {
        PlayerContextMenu::Open(title, parent, sprite, view);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "player context menu: %s\n", error.what());
    }
}

} // namespace

PartyTracker* GetPartyTracker(LowerGameToolbar& toolbar)
{
    Control* form = toolbar.GetForm();
    if (form->GetTagValues().Has(kPartyTrackerTag))
        if (auto* tracker = dynamic_cast<PartyTracker*>(form->GetTagValue(kPartyTrackerTag)))
            return tracker;
    PartyTracker* tracker = PartyTracker::Create(toolbar.GetParent(), toolbar.GetSession(), form);
    form->SetTagValue(kPartyTrackerTag, tracker);
    return tracker;
}

void FillSocialWindowSlots(GameWindowSlots& slots)
{
    // The session's who-list answer.
    slots.sessionEvents[12] = [](LowerGameToolbar& toolbar, Element* parent, GCObject* model)
    { WhosOnlineForm::Open(parent, dynamic_cast<OnlinePlayerListModel*>(model), toolbar.GetGameControl()); };

    // The tracker follows the creature after the windows bound before it.
    slots.bindCreature = [previous = slots.bindCreature](LowerGameToolbar& toolbar, Sprite* oldCreature,
                                                         Sprite* newCreature)
    {
        if (previous)
            previous(toolbar, oldCreature, newCreature);
        GetPartyTracker(toolbar)->Bind(dynamic_cast<Model::Creature*>(newCreature));
    };
    slots.partyHeaderText = [](LowerGameToolbar& toolbar) { return GetPartyTracker(toolbar)->GetText(); };
    slots.openPartyWindow = [](LowerGameToolbar& toolbar) { GetPartyTracker(toolbar)->Run(); };
    // The party key: the party window while the player is in a party, else the join window.
    slots.openPartyOrJoin = [](Element* container, GameSession* session)
    {
        LowerGameToolbar* toolbar = container != nullptr ? LowerGameToolbar::Find(container->GetManager()) : nullptr;
        Model::Creature* player = toolbar != nullptr ? toolbar->GetPlayerCreature() : nullptr;
        if (player != nullptr && player->IsInParty())
            toolbar->OpenPartyWindow();
        else
            JoinPartyForm::Open(container, session);
    };

    GameControlBase::SetSpriteMenuOpener(&OpenSpriteMenu);
}

} // namespace Corvanth
