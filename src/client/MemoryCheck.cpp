/*
 * Decides on a few randomly chosen frames whether memory is short enough to ask for a collection.
 * RunMemoryCheck draws a number first and goes on to NeedsCollection only on a hit, since the
 * system's figures cost opening and parsing /proc files. NeedsCollection looks at the process
 * first, then at the system, and a set of figures that cannot be read counts as no reason to
 * collect.
 */
#include "MemoryCheck.h"

#include "core/system/Random15.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace Corvanth
{
namespace
{

// "Name:   1234 kB" lines of a /proc file, in bytes.
std::map<std::string, std::uint64_t> ReadKilobyteFields(const char* path)
{
    // A file that cannot be opened gives no lines and so an empty map, which the readers below
    // report as nothing.
    std::map<std::string, std::uint64_t> fields;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream rest(line.substr(colon + 1));
        std::uint64_t value = 0;
        std::string unit;
        // Reading the number skips the blanks after the colon, and a line whose value is no number
        // gets no entry. "VmRSS: 1234 kB" is stored as 1,263,616.
        if (rest >> value)
        {
            rest >> unit;
            fields[line.substr(0, colon)] = unit == "kB" ? value * 1024 : value;
        }
    }
    return fields;
}

class SystemMemoryStatus final : public MemoryStatus
{
public:
    std::optional<ProcessMemory> ReadProcess() const override
    {
        const auto fields = ReadKilobyteFields("/proc/self/status");
        const auto rss = fields.find("VmRSS");
        if (rss == fields.end())
            return std::nullopt;
        ProcessMemory memory;
        memory.workingSetBytes = rss->second;
        // Swap is optional: without the line the figure stays 0 and the rest is still returned.
        if (const auto swap = fields.find("VmSwap"); swap != fields.end())
            memory.pageFileBytes = swap->second;
        return memory;
    }

    std::optional<SystemMemory> ReadSystem() const override
    {
        const auto fields = ReadKilobyteFields("/proc/meminfo");
        const auto total = fields.find("MemTotal");
        const auto available = fields.find("MemAvailable");
        // The total is the divisor of the load below, so zero has to be turned away here.
        if (total == fields.end() || available == fields.end() || total->second == 0)
            return std::nullopt;
        SystemMemory memory;
        // The values are unsigned, so a plain subtraction would wrap if more were available than
        // the total.
        const std::uint64_t used = total->second > available->second ? total->second - available->second : 0;
        // Rounds down: 16,000 in total with 1,600 available gives 90, which reaches the limit,
        // while 89.9 percent counts as 89.
        memory.memoryLoad = static_cast<std::uint32_t>(used * 100 / total->second);
        memory.availablePhysicalBytes = available->second;
        const auto swapFree = fields.find("SwapFree");
        memory.availablePageFileBytes = available->second + (swapFree != fields.end() ? swapFree->second : 0);
        // Without an address-space limit the figure stays at the maximum, so the test on virtual
        // memory cannot call for a collection.
        memory.availableVirtualBytes = UINT64_MAX;
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        {
            const auto self = ReadKilobyteFields("/proc/self/status");
            const auto size = self.find("VmSize");
            const std::uint64_t inUse = size != self.end() ? size->second : 0;
            // Headroom under the soft limit, held at 0 when the process is already at or above it.
            memory.availableVirtualBytes = limit.rlim_cur > inUse ? limit.rlim_cur - inUse : 0;
        }
        return memory;
    }
};

} // namespace

MemoryStatus::~MemoryStatus() = default;

const MemoryStatus& MemoryStatus::System()
{
    static const SystemMemoryStatus status;
    return status;
}

bool NeedsCollection(const MemoryStatus& status)
{
    if (const auto process = status.ReadProcess())
        if (process->workingSetBytes > kWorkingSetLimit || process->pageFileBytes > kWorkingSetLimit)
            return true;
    const auto system = status.ReadSystem();
    if (!system)
        return false;
    return system->memoryLoad >= kMemoryLoadLimit ||
           system->availablePhysicalBytes < kMinimumAvailablePhysical ||
           system->availableVirtualBytes < kMinimumAvailableVirtual ||
           system->availablePageFileBytes < kMinimumAvailablePageFile;
}

bool RunMemoryCheck(const MemoryStatus& status)
{
    // Of the 32,768 possible draws, 0, 8000, 16000, 24000 and 32000 are hits. Each call takes one
    // number from the generator, hit or not.
    if (Random15::Next() % kMemoryCheckDivisor != 0)
        return false;
    return NeedsCollection(status);
}

} // namespace Corvanth
