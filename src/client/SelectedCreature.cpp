/*
 * Resolves a session to the creature its game view steers, in a throwing and a null-returning
 * form. Both go through CurrentView, which walks from the session to its sprite manager and on to
 * the observable list's current controller. The throwing form adds its checks and then hands over
 * to the other.
 */
#include "SelectedCreature.h"

#include "client/forms/WindowUtilities.h"
#include "core/Exceptions.h"
#include "game/model/creatures/Creature.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/controls/OwnPlayerText.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth
{
namespace
{

GameViewController* CurrentView(GameSession* session)
{
    // A null session, a sprite manager of another type and a missing observable list all end as
    // "no view"; HasObservableList is asked before the list is fetched.
    auto* sprites = session != nullptr ? dynamic_cast<SpriteManager*>(session->GetSpriteManager()) : nullptr;
    return sprites != nullptr && sprites->HasObservableList() ? sprites->GetObservableList()->GetCurrentController()
                                                              : nullptr;
}

} // namespace

GameSession* GetCurrentGameSession(GuiManager* manager)
{
    GameSession* session = FindCurrentGameSession(manager);
    if (session == nullptr)
        ThrowNullPointerException("##variable");
    return session;
}

Model::Creature* FindSelectedCreature(GameSession* session)
{
    GameViewController* view = CurrentView(session);
    return view != nullptr ? dynamic_cast<Model::Creature*>(SingleElementOrNull(view->GetControlledSprites()))
                           : nullptr;
}

Model::Creature* GetSelectedCreature(GameSession* session)
{
    // Only a missing session or view throws; a view that steers no single creature still gives
    // null.
    if (session == nullptr || CurrentView(session) == nullptr)
        ThrowNullPointerException("##variable");
    return FindSelectedCreature(session);
}

} // namespace Corvanth
