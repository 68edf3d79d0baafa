#pragma once
// The root of every stage of the login chain: a collectable object that can present itself as
// a ConnectionStage. Main thread.

#include "core/GCObject.h"

namespace Corvanth
{

class ConnectionStage;

class Stage : public virtual GCObject
{
public:
    virtual ConnectionStage* GetConnectionStage() = 0;

protected:
    Stage() = default;
    ~Stage() override = default;
};

} // namespace Corvanth
