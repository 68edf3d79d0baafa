#pragma once
// The text form of an integer triple, "12, -3, 0": the tile-art messages and a game window use it.

#include <cstdint>
#include <string>

namespace Corvanth
{

std::string FormatIntTriple(std::int32_t x, std::int32_t y, std::int32_t z);

} // namespace Corvanth
