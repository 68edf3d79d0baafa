#pragma once
// The process-wide OpenAL device and context, shared by use count: every sound, buffer and the
// listener holds the system while it exists, and the last release closes the device. A machine
// without a usable device is a normal case: the system then has no context. Main thread.

#include <cstdint>

namespace Corvanth
{

class SoundSystem
{
public:
    SoundSystem() = delete;

    // Opens the device and its context when nothing holds the system yet; always adds a holder,
    // also when opening failed, so that later calls do not retry while anything holds it.
    static void Initialize();
    static void Release();
    static void Shutdown();
    static void BeginSuspend();
    static void EndSuspend();
    static void Process();

    static bool HasContext() { return s_context != nullptr; }
    static bool IsInitialized() { return s_useCount > 0; }
    static bool IsSuspended() { return s_suspendCount > 0; }
    // The mixing frequency in Hz, -1 until a device answered.
    static std::int32_t GetDeviceFrequency() { return s_deviceFrequency; }
    static std::int32_t GetUseCount() { return s_useCount; }

private:
    static inline void* s_device = nullptr;
    static inline void* s_context = nullptr;
    static inline std::int32_t s_useCount = 0;
    static inline std::int32_t s_suspendCount = 0;
    static inline std::int32_t s_deviceFrequency = -1;
};

// Holds the sound system for the lifetime of a scope.
class SoundSystemScope
{
public:
    SoundSystemScope() { SoundSystem::Initialize(); }
    ~SoundSystemScope() { SoundSystem::Release(); }
    SoundSystemScope(const SoundSystemScope&) = delete;
    SoundSystemScope& operator=(const SoundSystemScope&) = delete;
};

} // namespace Corvanth
