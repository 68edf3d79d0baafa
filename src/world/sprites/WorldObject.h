#pragma once
// The common base of sprites and tile maps; adds nothing to ManagedObject. Main thread only.

#include "ManagedObject.h"

namespace Corvanth
{

class WorldObject : public virtual ManagedObject
{
protected:
    WorldObject() = default;
    ~WorldObject() override = default;
};

} // namespace Corvanth
