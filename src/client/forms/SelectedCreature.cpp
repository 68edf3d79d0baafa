#include "SelectedCreature.h"

#include "client/forms/WindowUtilities.h"
#include "core/Exceptions.h"
#include "game/model/creatures/Creature.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "world/sprites/ObservableList.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth
{

Model::Creature* GetSelectedCreature(GameSession* session)
{
    if (session == nullptr)
        ThrowNullPointerException("##variable");
    auto* sprites = dynamic_cast<SpriteManager*>(session->GetSpriteManager());
    GameViewController* view = sprites != nullptr && sprites->HasObservableList()
                                   ? sprites->GetObservableList()->GetCurrentController()
                                   : nullptr;
    if (view == nullptr)
        ThrowNullPointerException("##variable");
    return dynamic_cast<Model::Creature*>(SingleElementOrNull(view->GetControlledSprites()));
}

} // namespace Corvanth
