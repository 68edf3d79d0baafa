/*
 * Turns a radius into a square of map cells around the stored centre, with each edge held between
 * 0 and kMaxCell.
 */
#include "SpawnInfo.h"

#include <algorithm>

namespace Corvanth
{
namespace
{

std::int32_t ClampCell(std::int64_t cell)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(cell, 0, SpawnInfo::kMaxCell));
}

} // namespace

void SpawnInfo::SetRadius(std::int32_t radius)
{
    const std::int64_t r = std::max<std::int32_t>(radius, 1);
    // 64-bit sums keep a huge radius from overflowing before the clamp. Centre 5 with radius 10
    // gives 0 to 15.
    const std::int64_t x = values[kCentreX];
    const std::int64_t y = values[kCentreY];
    values[kLeft] = ClampCell(x - r);
    values[kTop] = ClampCell(y - r);
    values[kRight] = ClampCell(x + r);
    values[kBottom] = ClampCell(y + r);
}

} // namespace Corvanth
