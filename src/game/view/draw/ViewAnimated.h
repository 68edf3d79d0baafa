#pragma once
// An object that a two-dimensional view refreshes once a frame while it is registered
// (GameControl2D::RegisterAnimated). Main thread.

#include "core/GCObject.h"

namespace Corvanth
{

class ViewAnimated : public virtual GCObject
{
public:
    virtual void RefreshWithView(float timeStep) = 0;

protected:
    ~ViewAnimated() override = default;
};

} // namespace Corvanth
