#include "GameEntryWatcher.h"

#include "CharacterLoginForm.h"
#include "client/ClientConstants.h"
#include "client/forms/FetchControl.h"
#include "client/forms/MessageBox.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"
#include "game/view/draw/GameControl2D.h"
#include "game/view/frame/GameControlBase.h"
#include "game/view/frame/SpriteFollowController.h"
#include "gui/TimerEventArgs.h"
#include "net/session/GameSession.h"
#include "net/session/SessionSpriteManager.h"
#include "net/stages/NetService.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth
{

template <>
inline constexpr const char* kControlTypeName<GameControlBase> = "GameControl";

GameEntryWatcher::GameEntryWatcher(Element* parent, NetService* service) : m_parent(parent)
{
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    if (service == nullptr)
        ThrowNullPointerException("service");
    GuiManager* manager = parent->GetManager();
    m_wait = WaitState(manager);
    // The character login left the busy state on; this entry ends it.
    m_wait.Begin();
    (*manager)[kObjectName] = this;
    m_session = service->StartGameSession();
    m_session->Succeeded().Subscribe<&GameEntryWatcher::OnSessionSucceeded>(this);
    m_session->Failed().Subscribe<&GameEntryWatcher::OnSessionFailed>(this);
}

void GameEntryWatcher::OnSessionSucceeded(ConnectionStage*, SuccessEventArgs&)
{
    GuiManager* manager = m_parent->GetManager();
    manager->ClearWallpaper();
    m_wait.End();
    GC::RequestPause(false);
    auto* session = dynamic_cast<GameSession*>(m_session);
    (*manager)[kSpritesObjectName] = session != nullptr ? session->GetSpriteManager() : nullptr;
    const ElementKeyMap keys = Element::FromFile(kGameWindowLayoutPath, m_parent);
    m_view = FetchControl<GameControlBase>(keys, kGameWindowLayoutPath, kGameViewKey);
    // The weather does not set the view's sky brightness yet: until it does, the world is shown
    // in full light instead of the light map's darkness.
    if (auto* view = dynamic_cast<GameControl2D*>(m_view))
        view->SetAmbientLight(1.0f);
    m_follow = GC::New<SpriteFollowController>();
    m_view->AddController(m_follow);
    manager->Update.Subscribe<&GameEntryWatcher::OnFrame>(this);
}

void GameEntryWatcher::OnSessionFailed(ConnectionStage*, TextEventArgs& args)
{
    m_wait.End();
    CharacterLoginForm::OpenEmpty(m_parent, false);
    MessageBox::ShowLocalized(m_parent, args.GetText(), MessageBox::kModal);
    (*m_parent->GetManager())[kObjectName] = nullptr;
}

void GameEntryWatcher::OnFrame(GuiManager*, TimerEventArgs& args)
{
    auto* session = dynamic_cast<GameSession*>(m_session);
    if (session == nullptr)
        return;
    if (auto* sprites = dynamic_cast<SpriteManager*>(session->GetSpriteManager()))
        sprites->Refresh(args.GetSecondsActual());
    // The own character arrives some frames after the session began; the view follows it from
    // then on, and a new one after a removal.
    if (m_follow != nullptr && m_follow->GetTarget() == nullptr)
        if (auto* game = dynamic_cast<ClientGameSession*>(session))
            if (Sprite* character = game->FindPlayer(); character != nullptr && character->GetSpace() != nullptr)
                m_follow->SetTarget(character);
}

void GameEntryWatcher::Trace()
{
    GC::AddRoot(m_parent);
    GC::AddRoot(m_session);
    GC::AddRoot(m_view);
    GC::AddRoot(m_follow);
}

} // namespace Corvanth
