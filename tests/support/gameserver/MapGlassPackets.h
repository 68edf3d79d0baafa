#pragma once
// What the test game server sends the map glass: a ping marking a cell on the player's map, and
// the name of the sector the player stands in. Test code.

#include "gameserver/GameScript.h"
#include "net/wire/GameChannels.h"

#include <cstdint>
#include <string_view>

namespace Corvanth::Testing
{

constexpr int kMapPingChannel = kChannelLocationSignal;
constexpr int kSectorNameChannel = kChannelSectorNameScrambled;

// A ping at the cell and level; show asks the client to open its map glass for it.
ScriptBytes MapPingBytes(std::uint8_t level, std::uint16_t x, std::uint16_t y, bool show);
// The sector name as the server sends it (Latin-1 to the end of the packet, scrambled).
ScriptBytes SectorNameBytes(std::string_view name);

} // namespace Corvanth::Testing
