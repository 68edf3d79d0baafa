/*
 * Walks from a session to its sprite manager, on to the current view in that manager's observable
 * list, and then to the single sprite the view controls, which counts only if it is a creature.
 * The free functions repeat the walk on each call and differ in whether a missing view throws or
 * answers null. SelectedCreatureSource makes the same walk from a GUI manager but keeps the
 * converted pointers, casting again only when the object at a step has changed or is gone.
 */
#include "SelectedCreature.h"

#include "client/GuiNamedObjects.h"
#include "game/view/controls/OwnPlayerText.h"
#include "client/forms/WindowUtilities.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/WeakReference.h"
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

// A null session, a sprite manager of another type and one without an observable list all end as
// null, so callers have one case to test.
GameViewController* FindGameView(GameSession* session)
{
    auto* sprites = session != nullptr ? dynamic_cast<SpriteManager*>(session->GetSpriteManager()) : nullptr;
    if (sprites == nullptr || !sprites->HasObservableList())
        return nullptr;
    return sprites->GetObservableList()->GetCurrentController();
}

// The view must not be null; both callers test it first. Two controlled sprites give null, and so
// does a single one that is not a creature.
Model::Creature* SelectedCreatureOf(GameViewController* view)
{
    return dynamic_cast<Model::Creature*>(SingleElementOrNull(view->GetControlledSprites()));
}

} // namespace

GameSession* GetCurrentGameSession(GuiManager* manager)
{
    GameSession* session = GetGameSession(manager);
    if (session == nullptr)
        ThrowNullPointerException("##variable");
    return session;
}

Model::Creature* GetSelectedCreature(GameSession* session)
{
    GameViewController* view = FindGameView(session);
    if (view == nullptr)
        ThrowNullPointerException("##variable");
    return SelectedCreatureOf(view);
}

Model::Creature* FindSelectedCreature(GameSession* session)
{
    GameViewController* view = FindGameView(session);
    return view != nullptr ? SelectedCreatureOf(view) : nullptr;
}

Model::Creature* FindSelectedCreature(GuiManager* manager)
{
    return FindSelectedCreature(GetGameSession(manager));
}

Model::Creature* SelectedCreatureSource::Find(GuiManager* manager)
{
    // A weak reference whose object is gone makes its pointer a stranger: convert again.
    const auto stale = [](WeakReference* reference) { return reference == nullptr || reference->Get() == nullptr; };
    // The manager is read only when no live service is cached.
    if (stale(m_service))
    {
        m_serviceObject = manager != nullptr ? GetNetService(manager) : nullptr;
        m_service = m_serviceObject != nullptr ? GC::GetWeakReference(m_serviceObject) : nullptr;
        if (m_serviceObject == nullptr)
            return nullptr;
    }
    ConnectionStage* stage = m_serviceObject->FindGameSession();
    if (stage == nullptr)
        return nullptr;
    // Comparing addresses is not enough: a new stage can be allocated where a collected one stood,
    // so the weak reference must also be live. A stage that is no game session leaves m_session
    // null, and that answer is cached too.
    if (stage != m_stageObject || stale(m_stage))
    {
        m_stageObject = stage;
        m_stage = GC::GetWeakReference(stage);
        m_session = dynamic_cast<GameSession*>(stage);
    }
    SessionSpriteManager* sprites = m_session != nullptr ? m_session->GetSpriteManager() : nullptr;
    if (sprites == nullptr)
        return nullptr;
    if (sprites != m_spritesObject || stale(m_sprites))
    {
        m_spritesObject = sprites;
        m_sprites = GC::GetWeakReference(sprites);
        m_spriteManager = dynamic_cast<SpriteManager*>(sprites);
    }
    if (m_spriteManager == nullptr || !m_spriteManager->HasObservableList())
        return nullptr;
    GameViewController* view = m_spriteManager->GetObservableList()->GetCurrentController();
    if (view == nullptr)
        return nullptr;
    Sprite* sprite = SingleElementOrNull(view->GetControlledSprites());
    if (sprite == nullptr)
        return nullptr;
    if (sprite != m_spriteObject || stale(m_sprite))
    {
        m_spriteObject = sprite;
        m_sprite = GC::GetWeakReference(sprite);
        m_creature = dynamic_cast<Model::Creature*>(sprite);
    }
    return m_creature;
}

// The weak references are rooted, not the objects they point to, so this cache keeps no session or
// creature alive. The raw pointers beside them may be used only after the stale test.
void SelectedCreatureSource::Trace()
{
    GC::AddRoot(m_service);
    GC::AddRoot(m_stage);
    GC::AddRoot(m_sprites);
    GC::AddRoot(m_sprite);
}

} // namespace Corvanth
