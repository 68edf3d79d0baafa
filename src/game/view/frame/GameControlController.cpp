/*
 * Gives a controller empty default hooks and keeps the view it points at reachable for the
 * collector.
 */
#include "GameControlController.h"

#include "GameControlBase.h"
#include "core/GC.h"

namespace Corvanth
{

void GameControlController::Attach() {}

void GameControlController::Detach() {}

void GameControlController::Refresh(float) {}

void GameControlController::Trace()
{
    GC::AddRoot(m_view);
}

} // namespace Corvanth
