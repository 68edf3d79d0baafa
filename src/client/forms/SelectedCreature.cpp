#include "SelectedCreature.h"

#include "client/GuiNamedObjects.h"
#include "client/forms/WindowUtilities.h"
#include "core/Exceptions.h"
#include "game/model/creatures/Creature.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "net/stages/NetService.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth
{
namespace
{

GameViewController* FindGameView(GameSession* session)
{
    auto* sprites = session != nullptr ? dynamic_cast<SpriteManager*>(session->GetSpriteManager()) : nullptr;
    if (sprites == nullptr || !sprites->HasObservableList())
        return nullptr;
    return sprites->GetObservableList()->GetCurrentController();
}

Model::Creature* SelectedCreatureOf(GameViewController* view)
{
    return dynamic_cast<Model::Creature*>(SingleElementOrNull(view->GetControlledSprites()));
}

} // namespace

Model::Creature* GetSelectedCreature(GameSession* session)
{
    GameViewController* view = FindGameView(session);
    if (view == nullptr)
        ThrowNullPointerException("##variable");
    return SelectedCreatureOf(view);
}

Model::Creature* FindSelectedCreature(GuiManager* manager)
{
    NetService* service = manager != nullptr ? GetNetService(manager) : nullptr;
    auto* session = service != nullptr ? dynamic_cast<GameSession*>(service->FindGameSession()) : nullptr;
    GameViewController* view = FindGameView(session);
    return view != nullptr ? SelectedCreatureOf(view) : nullptr;
}

} // namespace Corvanth
