/*
 * Finishes with success during an update, and only while running, because Execute does nothing.
 */
#include "InitializationStage.h"

namespace Corvanth
{

InitializationStage::InitializationStage(NetService* service, ConnectionStage* previous)
    : ConnectionStage(service, previous)
{
}

void InitializationStage::OnUpdate()
{
    if (IsRunning())
        FinishDefault(true);
}

} // namespace Corvanth
