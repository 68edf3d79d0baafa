/*
 * Allocates both objects through GC::New, passing every session the same stored resources and the
 * sprite manager nothing.
 */
#include "GameSessionFactory.h"

#include "core/GC.h"

namespace Corvanth
{

ClientGameSession* GameSessionFactory::CreateGameSession(NetService& service, ConnectionStage* previous) const
{
    return GC::New<ClientGameSession>(&service, previous, m_resources);
}

SessionSprites* GameSessionFactory::CreateSpriteManager() const
{
    return GC::New<SessionSprites>();
}

} // namespace Corvanth
