#include "WaitAction.h"

namespace Corvanth::Model
{

void WaitAction::Update(float timeStep)
{
    // Only a running wait ends: a finished one stays finished.
    if (!IsStarted())
        return;
    m_remaining -= timeStep;
    if (m_remaining <= 0.0f)
    {
        m_remaining = 0.0f;
        Finish(true);
    }
}

} // namespace Corvanth::Model
