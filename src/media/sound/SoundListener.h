#pragma once
// The one listener of the sound system: where the player hears from. Its setters do nothing
// without a sound device. Main thread.

#include "core/GCObject.h"
#include "platform/math/Quaternion.h"

namespace Corvanth
{

class SoundListener : public virtual GCObject
{
public:
    // The single instance, created on first use.
    static SoundListener* GetInstance();

    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetDopplerVelocity(float velocity);
    // The at vector is the rotated -z axis, the up vector the rotated y axis.
    void SetOrientation(const Quaternion& rotation);

    std::string_view GetTypeName() const override { return "sound listener"; }
    std::size_t GetSize() const override { return sizeof(SoundListener); }

protected:
    SoundListener();
    ~SoundListener() override;

private:
    friend class GC;

    static inline SoundListener* s_instance = nullptr;
};

// The (at, up) vectors of a rotation, as OpenAL's orientation takes them.
void OrientationOf(const Quaternion& rotation, float (&atUp)[6]);

} // namespace Corvanth
