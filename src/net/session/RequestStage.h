#pragma once
// A one-shot stage that sends one request on the game connection and reads the replies; once it
// has finished it unsubscribes and leaves the chain. Main thread.

#include "net/stages/ConnectionStage.h"

namespace Corvanth
{

class ipacket;

class RequestStage : public ConnectionStage
{
public:
    using ConnectionStage::ConnectionStage;

protected:
    // Subscribes to the current client's packets; derived stages call it first, then send.
    void Execute() override;
    void OnStopped() override;
    virtual void OnPacket(ipacket& packet);

private:
    void OnPacketReceived(NetworkPacketEventArgs& args) final;
};

} // namespace Corvanth
