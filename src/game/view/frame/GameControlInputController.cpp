/*
 * Ties five input handlers to the view's events for as long as the controller is attached. Attach
 * and Detach both reach the view through GetView, so it must be set during both calls. The
 * handlers are virtual and empty, so a derived controller overrides just those it needs.
 */
#include "GameControlInputController.h"

#include "GameControlBase.h"

namespace Corvanth
{

void GameControlInputController::Attach()
{
    GameControlBase* view = GetView();
    view->KeyDown().Subscribe<&GameControlInputController::OnKeyDown>(this);
    view->KeyUp().Subscribe<&GameControlInputController::OnKeyUp>(this);
    view->MouseDown().Subscribe<&GameControlInputController::OnMouseDown>(this);
    view->Notification().Subscribe<&GameControlInputController::OnViewNotification>(this);
    view->MouseUp().Subscribe<&GameControlInputController::OnMouseUp>(this);
}

// Each removal names the same handler and object as in Attach. An event added there needs its
// counterpart here, or the view would keep calling a detached controller.
void GameControlInputController::Detach()
{
    GameControlBase* view = GetView();
    view->KeyDown().Unsubscribe<&GameControlInputController::OnKeyDown>(this);
    view->KeyUp().Unsubscribe<&GameControlInputController::OnKeyUp>(this);
    view->MouseDown().Unsubscribe<&GameControlInputController::OnMouseDown>(this);
    view->Notification().Unsubscribe<&GameControlInputController::OnViewNotification>(this);
    view->MouseUp().Unsubscribe<&GameControlInputController::OnMouseUp>(this);
}

void GameControlInputController::OnKeyDown(KeyPressEventArgs&) {}

void GameControlInputController::OnKeyUp(KeyEventArgs&) {}

void GameControlInputController::OnMouseDown(MouseButtonEventArgs&) {}

void GameControlInputController::OnViewNotification(EventArgs&) {}

void GameControlInputController::OnMouseUp(MouseButtonEventArgs&) {}

} // namespace Corvanth
