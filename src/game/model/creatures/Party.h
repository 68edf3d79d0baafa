#pragma once
// The party a creature joins, as the creature sees it: told of each member that comes and goes.
// The session's party model implements it. Collectable; main thread only.

#include "core/GCObject.h"

namespace Corvanth::Model
{

class Creature;

class Party : public virtual GCObject
{
public:
    virtual void OnMemberAdded(Creature* member) = 0;
    virtual void OnMemberRemoved(Creature* member) = 0;

protected:
    ~Party() override = default;
};

} // namespace Corvanth::Model
