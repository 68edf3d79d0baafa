/*
 * Subscribes a stage to its client's packets on Execute, hands them to OnPacket, which ignores
 * them by default, and unsubscribes before detaching.
 */
#include "RequestStage.h"

#include "net/wire/NetworkClient.h"

namespace Corvanth
{

void RequestStage::Execute()
{
    StartListening();
}

void RequestStage::OnStopped()
{
    StopListening();
    Detach();
}

void RequestStage::OnPacket(ipacket&) {}

void RequestStage::OnPacketReceived(NetworkPacketEventArgs& args)
{
    OnPacket(*args.GetPacket());
}

} // namespace Corvanth
