#pragma once
// A tile of a world: x and y on the map, z the level (0 is the ground). A plain value; any thread.

#include <compare>
#include <cstdint>

namespace Corvanth
{

struct TilePosition
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    // Ordered by x, then y, then z.
    friend auto operator<=>(const TilePosition&, const TilePosition&) = default;
};

} // namespace Corvanth
