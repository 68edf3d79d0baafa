/*
 * Raises the view's two change events, passing the view itself along with the arguments.
 */
#include "GameView.h"

namespace Corvanth
{

void GameView::RaiseControlledSpritesChanged(ControlledSpritesChangedEventArgs& args)
{
    ControlledSpritesChanged().Raise(this, args);
}

void GameView::RaiseViewChanged(EventArgs& args)
{
    ViewChanged().Raise(this, args);
}

} // namespace Corvanth
