#pragma once
// A job for a task queue. Jobs carry their inputs and outputs as fields; a queued job is kept
// alive by its queue and runs on whichever thread drains that queue.

#include "core/GCObject.h"

namespace Corvanth
{

class Task : public virtual GCObject
{
public:
    virtual void Run() = 0;
};

} // namespace Corvanth
