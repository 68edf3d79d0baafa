#pragma once
// The creation request of the scribery window: each creation is made from an object that the
// player chooses among those the request can use. The game session implements it. Main thread
// only.

#include "CreationRequest.h"

namespace Corvanth
{

class ObjectCreationRequest : public CreationRequest
{
public:
    explicit ObjectCreationRequest(GameSession* session) : CreationRequest(session) {}

    // Whether the object can serve for a creation.
    virtual bool CanUse(GCObject* object) const = 0;
    // One creation from that object.
    virtual void Execute(GCObject* object) = 0;

protected:
    ~ObjectCreationRequest() override = default;
};

} // namespace Corvanth
