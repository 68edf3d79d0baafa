/*
 * Creates a network client for the selected server, stores it in the service and turns its events
 * into the outcome of the stage. Execute drops the old client before it makes a new one, and
 * cancel, failure and loss drop it too. m_hookedClient records whose events are subscribed, and
 * m_lostHooked whether loss is still watched.
 */
#include "ServerConnectStage.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "NetService.h"
#include "net/wire/NetworkClient.h"

namespace Corvanth
{

ServerConnectStage::ServerConnectStage(NetService* service, ConnectionStage* previous)
    : ConnectionStage(service, previous)
{
}

void ServerConnectStage::Execute()
{
    Unhook();
    const ServerInfo server = GetService()->GetSelectedServer();
    GetService()->SetClient(GC::New<NetworkClient>(server.host, server.port, server.publicKey));
    Hook();
}

void ServerConnectStage::Hook()
{
    NetworkClient* client = GetService()->GetClient();
    if (client == nullptr)
        ThrowNullPointerException("client");
    if (!m_lostHooked)
    {
        client->Disconnected().Subscribe<&ServerConnectStage::OnConnectionLost>(this);
        m_lostHooked = true;
    }
    client->Connected().Subscribe<&ServerConnectStage::OnConnected>(this);
    client->ConnectFailed().Subscribe<&ServerConnectStage::OnConnectFailed>(this);
    m_hookedClient = client;
    GetService()->OnClientCreated();
}

void ServerConnectStage::Unhook()
{
    NetworkClient* client = GetService()->GetClient();
    if (client == nullptr)
        return;
    // A client other than the hooked one carries no subscription to undo here, so it is only taken
    // out of the service.
    if (client == m_hookedClient)
    {
        if (m_lostHooked)
            client->Disconnected().Unsubscribe<&ServerConnectStage::OnConnectionLost>(this);
        client->Connected().Unsubscribe<&ServerConnectStage::OnConnected>(this);
        client->ConnectFailed().Unsubscribe<&ServerConnectStage::OnConnectFailed>(this);
    }
    m_lostHooked = false;
    m_hookedClient = nullptr;
    GetService()->SetClient(nullptr);
}

void ServerConnectStage::ReleaseLossWatch()
{
    // The client stays in the service; only its later disconnect no longer reaches this stage.
    NetworkClient* client = GetService()->GetClient();
    if (m_lostHooked && client != nullptr && client == m_hookedClient)
        client->Disconnected().Unsubscribe<&ServerConnectStage::OnConnectionLost>(this);
    m_lostHooked = false;
}

void ServerConnectStage::OnConnected()
{
    FinishDefault(true);
}

void ServerConnectStage::OnConnectFailed()
{
    FinishWithError("@lang:Server.ConnectionFailed");
}

void ServerConnectStage::OnConnectionLost()
{
    // A client that the collector destroys must not fail stages.
    if (GC::IsCollecting())
        return;
    // A ready stage is lost and not failed, so the unhook in OnFailed does not cover it.
    Fail("@lang:Server.LostConnection");
    Unhook();
}

void ServerConnectStage::OnCancel()
{
    Unhook();
}

void ServerConnectStage::OnFailed(TextEventArgs& args)
{
    // Unhooks first, so that code run by the base class finds the failed client already gone from
    // the service.
    Unhook();
    ConnectionStage::OnFailed(args);
}

} // namespace Corvanth
