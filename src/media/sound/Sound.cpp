/*
 * Owns one OpenAL source and pairs SoundSystem::Initialize with Release over the object's life.
 * The source operations check HasSource first, so a sound whose source could not be made, or was
 * deleted early, stays usable and silent.
 */
#include "Sound.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "OpenAl.h"
#include "SoundSystem.h"

namespace Corvanth
{

Sound::Sound()
{
    SoundSystem::Initialize();
    if (!SoundSystem::HasContext())
    {
        // The destructor does not run when a constructor throws, so the Initialize above is
        // balanced here.
        SoundSystem::Release();
        throw InvalidOperationException("No sound card. Sources cannot be created.");
    }
    // On failure this is OpenAl::kNoName, the same value as kNoSource, so HasSource turns false
    // without an exception.
    m_source = OpenAl::GenSource();
    GC::RegisterNativeDestructor(this);
}

Sound::~Sound()
{
    if (HasSource())
    {
        OpenAl::Stop(m_source);
        OpenAl::DeleteSource(m_source);
    }
    // Comes last, since stopping and deleting the source still need the context.
    SoundSystem::Release();
}

void Sound::Update(float) {}

void Sound::Play()
{
    if (HasSource())
        OpenAl::Play(m_source);
}

void Sound::Stop()
{
    if (HasSource())
        OpenAl::Stop(m_source);
}

void Sound::Pause()
{
    if (HasSource())
        OpenAl::Pause(m_source);
}

bool Sound::IsPlaying() const
{
    if (!HasSource())
        return false;
    const OpenAl::SourceState state = OpenAl::GetState(m_source);
    return state == OpenAl::SourceState::Playing || state == OpenAl::SourceState::Paused;
}

bool Sound::IsStopped() const
{
    // A source that was never played is in the initial state: neither stopped nor playing.
    return !HasSource() || OpenAl::GetState(m_source) == OpenAl::SourceState::Stopped;
}

void Sound::DeleteSource()
{
    if (!HasSource())
        return;
    OpenAl::Stop(m_source);
    OpenAl::DeleteSource(m_source);
    // Keeps the destructor or a second call from deleting the name again.
    m_source = kNoSource;
}

void Sound::SetPosition(float x, float y, float z, bool absolute)
{
    if (!HasSource())
        return;
    OpenAl::SetPosition(m_source, x, y, z);
    OpenAl::SetRelative(m_source, !absolute);
}

void Sound::SetRelativePosition(float x, float y, float z)
{
    if (!HasSource())
        return;
    OpenAl::SetPosition(m_source, x, y, z);
    OpenAl::SetRelative(m_source, true);
}

void Sound::SetVelocity(float x, float y, float z)
{
    if (HasSource())
        OpenAl::SetVelocity(m_source, x, y, z);
}

void Sound::SetGain(float gain)
{
    if (HasSource())
        OpenAl::SetGain(m_source, gain);
}

void Sound::SetVolume(float volume)
{
    // A volume of 0.5 gives a gain of 0.25.
    SetGain(volume * volume);
}

float Sound::GetGain() const
{
    return HasSource() ? OpenAl::GetGain(m_source) : 0.0f;
}

void Sound::SetMaxDistance(float distance)
{
    if (HasSource())
        OpenAl::SetMaxDistance(m_source, distance);
}

void Sound::SetRepeatOnce(bool repeatOnce)
{
    m_repeatOnce = repeatOnce;
    SetLooping(repeatOnce);
}

void Sound::EndRepeat()
{
    // Only looping that SetRepeatOnce began is ended; a sound set to loop by SetLooping alone goes
    // on.
    if (m_repeatOnce)
    {
        m_repeatOnce = false;
        SetLooping(false);
    }
}

} // namespace Corvanth
