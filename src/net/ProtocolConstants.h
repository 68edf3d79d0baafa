#pragma once
// Protocol values that both ends of the game wire must agree on and that are ours to choose.
// Chosen once; changing any of them breaks every peer built before the change.

#include <cstdint>

namespace Corvanth
{

// Session cipher direction bytes: absorbed into each direction's key schedule so that the two
// directions never share a key stream.
inline constexpr std::uint8_t kDirectionToListener = 0x43;  // connecting side -> listener
inline constexpr std::uint8_t kDirectionToConnector = 0x53; // listener -> connecting side

} // namespace Corvanth
