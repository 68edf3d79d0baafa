/*
 * Passes the listener's placement on to OpenAL, converting a quaternion into the pair of direction
 * vectors OpenAL takes. The one instance holds the sound system from construction to destruction,
 * so the constructor must open the system before its first setter calls, which would otherwise
 * find no context and send nothing.
 */
#include "SoundListener.h"

#include "core/GC.h"
#include "OpenAl.h"
#include "SoundSystem.h"

namespace Corvanth
{

SoundListener* SoundListener::GetInstance()
{
    if (!s_instance)
        s_instance = GC::New<SoundListener>();
    return s_instance;
}

SoundListener::SoundListener()
{
    SoundSystem::Initialize();
    SetPosition(0.0f, 0.0f, 0.0f);
    SetVelocity(0.0f, 0.0f, 0.0f);
    SetOrientation(Quaternion{});
}

SoundListener::~SoundListener()
{
    // Lets the next GetInstance make a new listener instead of returning a destroyed one.
    if (s_instance == this)
        s_instance = nullptr;
    SoundSystem::Release();
}

void SoundListener::SetPosition(float x, float y, float z)
{
    if (SoundSystem::HasContext())
        OpenAl::SetListenerPosition(x, y, z);
}

void SoundListener::SetVelocity(float x, float y, float z)
{
    if (SoundSystem::HasContext())
        OpenAl::SetListenerVelocity(x, y, z);
}

void SoundListener::SetDopplerVelocity(float velocity)
{
    if (SoundSystem::HasContext())
        OpenAl::SetDopplerVelocity(velocity);
}

void SoundListener::SetOrientation(const Quaternion& rotation)
{
    if (!SoundSystem::HasContext())
        return;
    float atUp[6];
    OrientationOf(rotation, atUp);
    OpenAl::SetListenerOrientation(atUp);
}

void OrientationOf(const Quaternion& q, float (&atUp)[6])
{
    // The formulas hold for a unit quaternion. A quarter turn about y (w = y = 0.7071) gives at
    // (-1, 0, 0) and up (0, 1, 0).
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // Third column of the rotation matrix, negated: the rotated -z axis.
    atUp[0] = -(2.0f * (x * z + w * y));
    atUp[1] = -(2.0f * (y * z - w * x));
    atUp[2] = -(1.0f - 2.0f * (x * x + y * y));
    // Second column: the rotated y axis.
    atUp[3] = 2.0f * (x * y - w * z);
    atUp[4] = 1.0f - 2.0f * (x * x + z * z);
    atUp[5] = 2.0f * (y * z + w * x);
}

} // namespace Corvanth
