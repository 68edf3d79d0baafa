#include "ClientStages.h"

#include "EntrySession.h"
#include "ServerListStage.h"
#include "core/GC.h"

namespace Corvanth
{
namespace
{

ClientStages* g_clientStages = nullptr;

} // namespace

ClientStages* GetClientStages()
{
    return g_clientStages;
}

void SetClientStages(ClientStages* stages)
{
    g_clientStages = stages;
}

ClientStages::ClientStages(WebServiceSettings webService) : m_webService(std::move(webService)) {}

ConnectionStage* ClientStages::CreateServerListStage(NetService& service, ConnectionStage* previous)
{
    return GC::New<ServerListStage>(&service, previous, m_webService.GetServerListUrl(),
                                    m_webService.listKey);
}

ConnectionStage* ClientStages::CreateGameSession(NetService& service, ConnectionStage* previous)
{
    return GC::New<EntrySession>(&service, previous);
}

SessionSpriteManager* ClientStages::CreateSpriteManager()
{
    return GC::New<EntrySpriteManager>();
}

void ClientStages::RefreshSprites(SessionSpriteManager* sprites, float seconds)
{
    if (auto* entrySprites = dynamic_cast<EntrySpriteManager*>(sprites))
        entrySprites->Refresh(seconds);
}

} // namespace Corvanth
