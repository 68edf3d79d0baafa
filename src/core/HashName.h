#pragma once
// The 32-bit name hash of the game's archive name tables; the archives store these values, so
// the start value and the rule are fixed. Stateless; any thread.

#include <cstdint>

namespace Corvanth
{

inline constexpr std::uint32_t kHashNameStart = 346333930; // 0x14A4A2EA

// A null name throws NullPointerException.
std::uint32_t HashName(const char* name);

} // namespace Corvanth
