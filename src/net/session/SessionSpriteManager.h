#pragma once
// The world's sprite manager as the game session builds it and hands it out: the world
// implements it, so that the network layer never names a class of the world. A new sprite
// manager comes with its own empty list of game views. Main thread only.

#include "core/GCObject.h"
#include "core/RefCounted.h"

namespace Corvanth
{

class ApplicationObject;
class NetworkClient;
class VirtualFileSystem;

class SessionSpriteManager : public virtual GCObject
{
public:
    // The connection on which the sprites' requests are sent; null before the first connect.
    virtual void SetNetworkClient(NetworkClient* client) = 0;
    // Two of the net service's application objects, which the world reads its resources from.
    virtual void SetApplicationObjects(ApplicationObject* first, ApplicationObject* second) = 0;
    // References the new resource and releases the one held before.
    virtual void SetSharedResource(RefPtr<VirtualFileSystem> fileSystem) = 0;

protected:
    ~SessionSpriteManager() override = default;
};

} // namespace Corvanth
