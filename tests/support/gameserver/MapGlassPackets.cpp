#include "gameserver/MapGlassPackets.h"

namespace Corvanth::Testing
{

ScriptBytes MapPingBytes(std::uint8_t level, std::uint16_t x, std::uint16_t y, bool show)
{
    // Bit 0 of the trailing flags keeps the glass closed.
    return Byte(level) + CompactShort(x) + CompactShort(y) + Byte(show ? 0 : 1);
}

ScriptBytes SectorNameBytes(std::string_view name)
{
    // The channel's payload travels scrambled.
    return Scrambled(Latin1(name));
}

} // namespace Corvanth::Testing
