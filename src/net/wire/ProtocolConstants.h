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

// Synchronisation challenge: the answer carries code 2 + B, then code 1 + A.
inline constexpr std::uint32_t kChallengeAddendA = 1'237'411;
inline constexpr std::uint32_t kChallengeAddendB = 2'904'163;

// Applied to each lower-case letter of a character password before it is sent.
inline constexpr char16_t kCharacterPasswordScramble = 0x2B;

} // namespace Corvanth
