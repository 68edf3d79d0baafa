#pragma once
// Opens the encrypted connection to the selected server and turns the network client's
// connection events into outcomes; its loss tells every later stage that the connection has
// gone. Main thread.

#include "ConnectionStage.h"

namespace Corvanth
{

class ServerConnectStage : public ConnectionStage
{
public:
    ServerConnectStage(NetService* service, ConnectionStage* previous);

    void Hook();
    void Unhook();
    // Hands the connection-loss watch over to the game session: the stage stops reacting to
    // Disconnected but keeps the connection.
    void ReleaseLossWatch();
    bool IsLostHooked() const { return m_lostHooked; }

    std::size_t GetSize() const override { return sizeof(ServerConnectStage); }

protected:
    void OnCancel() override;
    void Execute() override;
    void OnFailed(TextEventArgs& args) override;

private:
    void OnConnected();
    void OnConnectFailed();
    void OnConnectionLost();

    bool m_lostHooked = false;
    // The client the delegates were given to; compared, never followed.
    const NetworkClient* m_hookedClient = nullptr;
};

} // namespace Corvanth
