#pragma once
// Answers the server's synchronisation challenges on a new connection and succeeds when the
// server says the negotiation is complete. Main thread.

#include "ConnectionStage.h"

namespace Corvanth
{

class NegotiationStage : public ConnectionStage
{
public:
    NegotiationStage(NetService* service, ConnectionStage* previous);

    std::size_t GetSize() const override { return sizeof(NegotiationStage); }

protected:
    void Execute() override;
    void OnStopped() override;
    void OnPacketReceived(NetworkPacketEventArgs& args) override;
};

} // namespace Corvanth
