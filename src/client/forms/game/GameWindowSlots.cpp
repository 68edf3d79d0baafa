#include "GameWindowSlots.h"

#include <bitset>
#include <cstdio>

namespace Corvanth
{

GameWindowSlots& GameWindowSlots::Process()
{
    static GameWindowSlots slots;
    return slots;
}

void ReportMissingSessionWindow(std::size_t event)
{
    static std::bitset<GameWindowSlots::kSessionEventCount> reported;
    if (event >= reported.size() || reported.test(event))
        return;
    reported.set(event);
    std::fprintf(stderr, "No window for session event %zu.\n", event);
}

} // namespace Corvanth
