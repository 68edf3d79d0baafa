#pragma once
// An entry of a creature's context menu: a provider of one action on a target. The creature keeps
// its entries in order. Collectable; main thread only.

#include "core/GCObject.h"

namespace Corvanth::Model
{

class MenuAction : public virtual GCObject
{
protected:
    MenuAction() = default;
    ~MenuAction() override = default;
};

} // namespace Corvanth::Model
