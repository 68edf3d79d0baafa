#pragma once
// The OpenAL calls the sound classes make, as plain functions over object names, so that only one
// file includes the OpenAL headers. Every call clears the OpenAL error state after itself: errors
// are not reported. Main thread.

#include <cstdint>

namespace Corvanth::OpenAl
{

constexpr std::uint32_t kNoName = 0xFFFFFFFFu;

enum class SourceState
{
    Initial,
    Playing,
    Paused,
    Stopped,
};

// Device and context; the handles are opaque. Null on failure.
void* OpenDefaultDevice();
void CloseDevice(void* device);
void* CreateContext(void* device);
bool MakeContextCurrent(void* context);
void DestroyContext(void* context);
void ProcessContext(void* context);
void SuspendContext(void* context);
// ALC_FREQUENCY of the device; -1 when the query fails.
std::int32_t GetDeviceFrequency(void* device);
void ClearError();

// Format codes 0 to 3: mono 8, mono 16, stereo 8, stereo 16 bits. The OpenAL value is looked up
// by its name on every call.
std::uint32_t GenBuffer();
void DeleteBuffer(std::uint32_t buffer);
void BufferData(std::uint32_t buffer, int formatCode, const void* data, std::uint32_t length,
                std::uint32_t frequency);

void GetBufferInfo(std::uint32_t buffer, std::int32_t& frequency, std::int32_t& bits, std::int32_t& channels,
                   std::int32_t& size);

// kNoName when no source could be made.
std::uint32_t GenSource();
void DeleteSource(std::uint32_t source);
void Play(std::uint32_t source);
void Stop(std::uint32_t source);
void Pause(std::uint32_t source);
SourceState GetState(std::uint32_t source);
void SetPosition(std::uint32_t source, float x, float y, float z);
void SetVelocity(std::uint32_t source, float x, float y, float z);
void SetRelative(std::uint32_t source, bool relative);
void SetGain(std::uint32_t source, float gain);
float GetGain(std::uint32_t source);
void SetMaxDistance(std::uint32_t source, float distance);
void SetLooping(std::uint32_t source, bool looping);
void SetBuffer(std::uint32_t source, std::uint32_t buffer);
std::int32_t GetSampleOffset(std::uint32_t source);
std::int32_t GetBuffersProcessed(std::uint32_t source);
void QueueBuffer(std::uint32_t source, std::uint32_t buffer);
// The name of the oldest processed buffer, kNoName when none could be unqueued.
std::uint32_t UnqueueBuffer(std::uint32_t source);

void SetListenerPosition(float x, float y, float z);
void SetListenerVelocity(float x, float y, float z);
// at (x, y, z) then up (x, y, z).
void SetListenerOrientation(const float (&atUp)[6]);
void SetDopplerVelocity(float velocity);

} // namespace Corvanth::OpenAl
