#pragma once
// What the net service needs of subsystems above it, as narrow interfaces they implement: the
// GUI manager's named objects, the parental-control values, the application objects it keeps
// for the world, and what is built outside the network layer (the server-list stage, the game
// session and its sprite manager). Main thread.

#include "core/GCObject.h"

#include <array>
#include <string>

namespace Corvanth
{

class ConnectionStage;
class NetService;
class SessionSpriteManager;

// An object of the client application that the net service keeps for the world of the game
// session without looking into it; the service is given three at construction.
class ApplicationObject : public virtual GCObject
{
protected:
    ~ApplicationObject() override = default;
};

using ApplicationObjects = std::array<ApplicationObject*, 3>;

// The GUI manager's map from name to collectable object.
class NamedObjectRegistry
{
public:
    // Replaces any earlier entry of the name.
    virtual void SetNamedObject(const std::string& name, GCObject* object) = 0;
    // Null for a missing name.
    virtual GCObject* GetNamedObject(const std::string& name) const = 0;

protected:
    ~NamedObjectRegistry() = default;
};

// "Play Mode" and "Friends List": the user's values where set, otherwise the defaults.
class ParentalControls
{
public:
    virtual int GetPlayMode() const = 0;
    virtual std::u16string GetFriendsList() const = 0;

protected:
    ~ParentalControls() = default;
};

// Builds the stages of the chain that belong to the client application and the game session,
// and the world's sprite manager of each new game session.
class ClientStageFactory
{
public:
    // The signed server-list stage behind the given root; null puts a pass-through stage there.
    virtual ConnectionStage* CreateServerListStage(NetService& service, ConnectionStage* previous) = 0;
    // The game session behind the character-login stage.
    virtual ConnectionStage* CreateGameSession(NetService& service, ConnectionStage* previous) = 0;
    // A new sprite manager with an empty list of game views.
    virtual SessionSpriteManager* CreateSpriteManager() = 0;

protected:
    ~ClientStageFactory() = default;
};

} // namespace Corvanth
