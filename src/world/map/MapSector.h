#pragma once
// Sector numbering of a 512 x 512 map: 1,024 sectors of 16 x 16 cells, column by column like the
// cells of the map file. Pure functions; any thread.

#include <cstdint>

namespace Corvanth
{

struct MapSector
{
    static constexpr std::int32_t kSize = 16;
    static constexpr std::int32_t kCount = 1024;

    // The top-left cell of sector s.
    static std::int32_t GetLeft(std::int32_t sector) { return ((sector >> 5) & 31) * kSize; }
    static std::int32_t GetTop(std::int32_t sector) { return (sector & 31) * kSize; }
    // The sector that holds cell (x, y) of the map.
    static std::int32_t FromCell(std::int32_t x, std::int32_t y) { return (x >> 4) * 32 + (y >> 4); }
};

} // namespace Corvanth
