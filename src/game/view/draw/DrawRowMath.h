#pragma once
// Integer division rounded towards minus infinity, for the screen grid of the draw rows, whose
// rows and columns run negative left of and above the map's origin.

#include <cstdint>

namespace Corvanth
{

// divisor > 0.
constexpr std::int32_t FloorDiv(std::int32_t value, std::int32_t divisor)
{
    return value < 0 ? (value - divisor + 1) / divisor : value / divisor;
}

} // namespace Corvanth
