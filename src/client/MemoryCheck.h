#pragma once
// The frame loop's occasional look at memory: on about one frame in 6,554 (a 15-bit random draw
// divisible by 8,000) it reads the process's and the system's memory figures and asks the
// collector for a collection when the process is large or the system is short of memory.
// Main thread.

#include <cstdint>
#include <optional>

namespace Corvanth
{

struct ProcessMemory
{
    std::uint64_t workingSetBytes = 0;
    std::uint64_t pageFileBytes = 0;
};

struct SystemMemory
{
    // Percent of physical memory in use.
    std::uint32_t memoryLoad = 0;
    std::uint64_t availablePhysicalBytes = 0;
    std::uint64_t availableVirtualBytes = 0;
    std::uint64_t availablePageFileBytes = 0;
};

// Where the figures come from: the system's, or a test's own.
class MemoryStatus
{
public:
    virtual ~MemoryStatus();
    // Nothing when the figures cannot be read.
    virtual std::optional<ProcessMemory> ReadProcess() const = 0;
    virtual std::optional<SystemMemory> ReadSystem() const = 0;

    // /proc/self/status (VmRSS, VmSwap), /proc/meminfo (MemTotal, MemAvailable, SwapFree) and
    // the address-space limit's headroom.
    static const MemoryStatus& System();
};

inline constexpr std::uint64_t kWorkingSetLimit = 1'000'000'000;
inline constexpr std::uint32_t kMemoryLoadLimit = 90;
inline constexpr std::uint64_t kMinimumAvailablePhysical = 33'554'432;
inline constexpr std::uint64_t kMinimumAvailableVirtual = 67'108'864;
inline constexpr std::uint64_t kMinimumAvailablePageFile = 67'108'864;
inline constexpr std::int32_t kMemoryCheckDivisor = 8000;

// Whether the figures call for a collection.
bool NeedsCollection(const MemoryStatus& status);
// One frame's check: draws the random number and, on a hit, reads the figures; true when a
// collection should be requested.
bool RunMemoryCheck(const MemoryStatus& status);

} // namespace Corvanth
