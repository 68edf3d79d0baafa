#pragma once
// What an element that draws its image or text through a blit operation offers, so that layouts
// and animations can swap the operation (a colour effect) without knowing the element's class.
// Collectable; main thread.

#include "core/GCObject.h"

namespace Corvanth
{

class RenderOperation;

class Blittable : public virtual GCObject
{
public:
    // Replaces the operation the element draws through.
    virtual void SetBlitter(RenderOperation* blitter) = 0;

protected:
    ~Blittable() override = default;
};

} // namespace Corvanth
