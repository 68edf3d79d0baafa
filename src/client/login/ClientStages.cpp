/*
 * Supplies the chain stages the net layer asks for: the server list from the stored web-service
 * settings, the game session and sprite manager by passing the call on to the session factory.
 */
#include "ClientStages.h"

#include "ServerListStage.h"
#include "core/GC.h"

namespace Corvanth
{

// m_viewHooks is declared before m_sessions, so it is already built when its address goes to the
// factory.
ClientStages::ClientStages(WebServiceSettings webService, ObjectStorage* storage,
                           ArtArchiveManager* artArchives)
    : m_webService(std::move(webService)),
      m_sessions(GameSessionResources{storage, artArchives, &m_viewHooks})
{
}

ConnectionStage* ClientStages::CreateServerListStage(NetService& service, ConnectionStage* previous)
{
    return GC::New<ServerListStage>(&service, previous, m_webService.GetServerListUrl(),
                                    m_webService.listKey);
}

ConnectionStage* ClientStages::CreateGameSession(NetService& service, ConnectionStage* previous)
{
    return m_sessions.CreateGameSession(service, previous);
}

SessionSpriteManager* ClientStages::CreateSpriteManager()
{
    return m_sessions.CreateSpriteManager();
}

} // namespace Corvanth
