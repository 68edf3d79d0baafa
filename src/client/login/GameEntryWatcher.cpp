/*
 * Takes the player from the character login into the game. The constructor registers the watcher
 * under its name, starts the session and subscribes to both outcomes; the busy state lasts until
 * one of them arrives. Success opens the game window and then the toolbar, which needs the control
 * and events that window returns. Failure reopens the character login and shows the error.
 */
#include "GameEntryWatcher.h"

#include "CharacterLoginForm.h"
#include "client/forms/MessageBox.h"
#include "client/forms/game/GameWindowForm.h"
#include "client/forms/game/LowerGameToolbar.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "gui/Element.h"
#include "gui/GuiManager.h"
#include "net/stages/ConnectionStage.h"
#include "net/stages/NetService.h"

namespace Corvanth
{

GameEntryWatcher::GameEntryWatcher(Element* parent, NetService* service) : m_parent(parent)
{
    if (parent == nullptr)
        ThrowNullPointerException("##variable");
    if (service == nullptr)
        ThrowNullPointerException("service");
    GuiManager* manager = parent->GetManager();
    // Set only here because the manager comes from the parent, which had to be checked first.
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
    const GameWindowForm::Opened game = GameWindowForm::Open(m_parent);
    LowerGameToolbar::Open(m_parent, game.gameControl, game.events);
}

// The name is cleared as the last step, since it keeps this watcher reachable while the login and
// the box open.
void GameEntryWatcher::OnSessionFailed(ConnectionStage*, TextEventArgs& args)
{
    m_wait.End();
    CharacterLoginForm::OpenEmpty(m_parent, false);
    MessageBox::ShowLocalized(m_parent, args.GetText(), MessageBox::kModal);
    (*m_parent->GetManager())[kObjectName] = nullptr;
}

void GameEntryWatcher::Trace()
{
    GC::AddRoot(m_parent);
    GC::AddRoot(m_session);
}

} // namespace Corvanth
