#pragma once
// Builds the game session and its sprite manager for the client's stage factory: the client's
// ClientStageFactory calls these two from its CreateGameSession and CreateSpriteManager. Holds
// the resources every new session is built over. Main thread only.

#include "ClientGameSession.h"
#include "game/session/world/SessionSprites.h"

namespace Corvanth
{

class GameSessionFactory
{
public:
    // Missing storage or hooks fail when a session is made, not here.
    explicit GameSessionFactory(GameSessionResources resources) : m_resources(std::move(resources)) {}

    ClientGameSession* CreateGameSession(NetService& service, ConnectionStage* previous) const;
    SessionSprites* CreateSpriteManager() const;

    const GameSessionResources& GetResources() const { return m_resources; }

private:
    GameSessionResources m_resources;
};

} // namespace Corvanth
