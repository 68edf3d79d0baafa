#pragma once
// The client's builder of the chain stages that the network layer cannot make itself: the signed
// server-list stage over the web-service settings, and, in one place, the game session and its
// sprite manager with the per-frame sprite refresh. Main thread only.

#include "client/WebServiceSettings.h"
#include "net/session/NetNeighbours.h"

namespace Corvanth
{

class GCObject;

class ClientStages final : public ClientStageFactory
{
public:
    explicit ClientStages(WebServiceSettings webService);

    ConnectionStage* CreateServerListStage(NetService& service, ConnectionStage* previous) override;
    ConnectionStage* CreateGameSession(NetService& service, ConnectionStage* previous) override;
    SessionSpriteManager* CreateSpriteManager() override;
    // One frame of the session's sprites, for the game entry.
    void RefreshSprites(SessionSpriteManager* sprites, float seconds);

    const WebServiceSettings& GetWebService() const { return m_webService; }

private:
    WebServiceSettings m_webService;
};

// The run's stage factory, set by the client run while it lasts; null outside it.
ClientStages* GetClientStages();
void SetClientStages(ClientStages* stages);

} // namespace Corvanth
