#pragma once
// The client's builder of the chain stages that the network layer cannot make itself: the signed
// server-list stage over the web-service settings, and the game session with its sprite manager
// over the client's object storage, art archives and the game view's hooks. Main thread only.

#include "client/WebServiceSettings.h"
#include "game/session/stage/GameSessionFactory.h"
#include "game/view/frame/ClientViewHooks.h"
#include "net/session/NetNeighbours.h"

namespace Corvanth
{

class ArtArchiveManager;
class ObjectStorage;

class ClientStages final : public ClientStageFactory
{
public:
    // The storage and the archives outlive the stages; the sessions hold on to both.
    ClientStages(WebServiceSettings webService, ObjectStorage* storage, ArtArchiveManager* artArchives);
    // The session factory points at this object's hooks.
    ClientStages(const ClientStages&) = delete;
    ClientStages& operator=(const ClientStages&) = delete;

    ConnectionStage* CreateServerListStage(NetService& service, ConnectionStage* previous) override;
    ConnectionStage* CreateGameSession(NetService& service, ConnectionStage* previous) override;
    SessionSpriteManager* CreateSpriteManager() override;

    const WebServiceSettings& GetWebService() const { return m_webService; }

private:
    WebServiceSettings m_webService;
    ClientViewHooks m_viewHooks;
    GameSessionFactory m_sessions;
};

} // namespace Corvanth
