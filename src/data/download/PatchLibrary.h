#pragma once
// The patch library's one-time global start-up (transfer library, big-number back end and hash
// registrations), shared by the client and the patcher under a use count. Called from the
// program's main thread at start-up and shut-down.

#include <cstdint>

namespace Corvanth
{

// The use-count guard: true from BeginInitialization means the caller must initialise and then
// call CompleteInitialization; true from EndInitialization means the caller must tear down.
bool BeginInitialization(std::uint32_t& counter);
void CompleteInitialization(std::uint32_t& counter);
bool EndInitialization(std::uint32_t& counter);

class PatchLibrary
{
public:
    PatchLibrary() = delete;

    static void Initialize();
    static void Release();
    // The patcher's name for Release.
    static void Shutdown();
    static bool IsInitialized();
    static std::uint32_t GetUseCount();
};

} // namespace Corvanth
