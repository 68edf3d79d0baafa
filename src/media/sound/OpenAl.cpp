/*
 * Wraps OpenAL in plain functions over opaque handles and integer names. The AL wrappers make
 * their call and then read the error flag, most of them through Check, which discards it; a failed
 * single-value getter thus returns what its local started with. GenSource and UnqueueBuffer turn
 * the flag into kNoName instead. OpenAL keeps the first error until it is read, so a flag left set
 * by any other call would look like a failure of those two.
 */
#include "OpenAl.h"

#include <AL/al.h>
#include <AL/alc.h>

namespace Corvanth::OpenAl
{
namespace
{

// The enumeration value of a format code, asked of OpenAL by the format's name.
ALenum FormatOf(int formatCode)
{
    // Indexed by format code, so the order is fixed and the code must be 0 to 3;
    // SoundBuffer::SetData checks that range before it calls BufferData.
    static constexpr const char* kNames[] = {"AL_FORMAT_MONO8", "AL_FORMAT_MONO16", "AL_FORMAT_STEREO8",
                                             "AL_FORMAT_STEREO16"};
    return alGetEnumValue(kNames[formatCode]);
}

// Reading the flag is what resets it; the value is dropped on purpose.
void Check()
{
    alGetError();
}

} // namespace

void* OpenDefaultDevice()
{
    return alcOpenDevice(nullptr);
}

void CloseDevice(void* device)
{
    alcCloseDevice(static_cast<ALCdevice*>(device));
}

void* CreateContext(void* device)
{
    // The null attribute list leaves the context's settings, mixing frequency included, to the
    // implementation.
    return alcCreateContext(static_cast<ALCdevice*>(device), nullptr);
}

bool MakeContextCurrent(void* context)
{
    return alcMakeContextCurrent(static_cast<ALCcontext*>(context)) == ALC_TRUE;
}

void DestroyContext(void* context)
{
    alcDestroyContext(static_cast<ALCcontext*>(context));
}

void ProcessContext(void* context)
{
    alcProcessContext(static_cast<ALCcontext*>(context));
}

void SuspendContext(void* context)
{
    alcSuspendContext(static_cast<ALCcontext*>(context));
}

std::int32_t GetDeviceFrequency(void* device)
{
    // Stays -1 when the query writes nothing, so callers can test for a frequency above 0.
    ALCint frequency = -1;
    alcGetIntegerv(static_cast<ALCdevice*>(device), ALC_FREQUENCY, 1, &frequency);
    return frequency;
}

void ClearError()
{
    Check();
}

std::uint32_t GenBuffer()
{
    // A failed call returns 0, OpenAL's "no buffer" name, not kNoName as GenSource does.
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    Check();
    return buffer;
}

void DeleteBuffer(std::uint32_t buffer)
{
    // OpenAL ignores name 0 here and refuses a buffer still attached to a source; that refusal
    // passes silently.
    alDeleteBuffers(1, &buffer);
    Check();
}

void BufferData(std::uint32_t buffer, int formatCode, const void* data, std::uint32_t length,
                std::uint32_t frequency)
{
    // OpenAL copies the samples, so the caller may free its data as soon as this returns.
    alBufferData(buffer, FormatOf(formatCode), data, static_cast<ALsizei>(length),
                 static_cast<ALsizei>(frequency));
    Check();
}

void GetBufferInfo(std::uint32_t buffer, std::int32_t& frequency, std::int32_t& bits, std::int32_t& channels,
                   std::int32_t& size)
{
    // A failed query leaves the outputs as they were, so the caller must initialize them.
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_SIZE, &size);
    Check();
}

std::uint32_t GenSource()
{
    ALuint source = 0;
    alGenSources(1, &source);
    // Reads the flag directly instead of through Check, because here the result decides the return
    // value.
    const bool made = alGetError() == AL_NO_ERROR;
    return made ? source : kNoName;
}

void DeleteSource(std::uint32_t source)
{
    alDeleteSources(1, &source);
    Check();
}

void Play(std::uint32_t source)
{
    // Resumes a paused source, but restarts one that is already playing from its beginning.
    alSourcePlay(source);
    Check();
}

void Stop(std::uint32_t source)
{
    // Stopping also marks every queued buffer as processed, so all of them can then be unqueued.
    alSourceStop(source);
    Check();
}

void Pause(std::uint32_t source)
{
    alSourcePause(source);
    Check();
}

SourceState GetState(std::uint32_t source)
{
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    Check();
    switch (state)
    {
    case AL_PLAYING:
        return SourceState::Playing;
    case AL_PAUSED:
        return SourceState::Paused;
    case AL_STOPPED:
        return SourceState::Stopped;
    default:
        return SourceState::Initial;
    }
}

void SetPosition(std::uint32_t source, float x, float y, float z)
{
    alSource3f(source, AL_POSITION, x, y, z);
    Check();
}

void SetVelocity(std::uint32_t source, float x, float y, float z)
{
    alSource3f(source, AL_VELOCITY, x, y, z);
    Check();
}

void SetRelative(std::uint32_t source, bool relative)
{
    // When relative, the position is measured from the listener, so (0, 0, 0) is at the listener
    // itself.
    alSourcei(source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    Check();
}

void SetGain(std::uint32_t source, float gain)
{
    alSourcef(source, AL_GAIN, gain);
    Check();
}

float GetGain(std::uint32_t source)
{
    ALfloat gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    Check();
    return gain;
}

void SetMaxDistance(std::uint32_t source, float distance)
{
    alSourcef(source, AL_MAX_DISTANCE, distance);
    Check();
}

void SetLooping(std::uint32_t source, bool looping)
{
    // On a source with queued buffers this repeats the whole queue, and none of them counts as
    // processed meanwhile.
    alSourcei(source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    Check();
}

void SetBuffer(std::uint32_t source, std::uint32_t buffer)
{
    // Name 0 detaches the current buffer, or empties the queue of a stopped source.
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    Check();
}

std::int32_t GetSampleOffset(std::uint32_t source)
{
    // Counted in sample frames, not bytes: one step covers both channels of a stereo buffer.
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    Check();
    return offset;
}

std::int32_t GetBuffersProcessed(std::uint32_t source)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    Check();
    return processed;
}

void QueueBuffer(std::uint32_t source, std::uint32_t buffer)
{
    alSourceQueueBuffers(source, 1, &buffer);
    Check();
}

std::uint32_t UnqueueBuffer(std::uint32_t source)
{
    ALuint buffer = 0;
    // Fails when no buffer has been processed yet, which is how a caller draining the queue learns
    // to stop.
    alSourceUnqueueBuffers(source, 1, &buffer);
    return alGetError() == AL_NO_ERROR ? buffer : kNoName;
}

void SetListenerPosition(float x, float y, float z)
{
    alListener3f(AL_POSITION, x, y, z);
    Check();
}

void SetListenerVelocity(float x, float y, float z)
{
    alListener3f(AL_VELOCITY, x, y, z);
    Check();
}

// The array reference makes the compiler insist on exactly six floats, the number OpenAL reads.
void SetListenerOrientation(const float (&atUp)[6])
{
    alListenerfv(AL_ORIENTATION, atUp);
    Check();
}

void SetDopplerVelocity(float velocity)
{
    alDopplerVelocity(velocity);
    Check();
}

} // namespace Corvanth::OpenAl
