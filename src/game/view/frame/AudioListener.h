#pragma once
// Where a game view hears from: the listener that GameAudio places OpenAL's listener at. Main
// thread.

#include "core/GCObject.h"
#include "core/Vector3f.h"
#include "platform/math/Quaternion.h"

namespace Corvanth
{

class AudioListener : public virtual GCObject
{
public:
    // A rotation (w, x, y, z) for the sound listener.
    virtual Quaternion GetOrientation() const = 0;
    // In world tile units, z the level.
    virtual Vector3f GetPosition() const = 0;

protected:
    ~AudioListener() override = default;
};

} // namespace Corvanth
