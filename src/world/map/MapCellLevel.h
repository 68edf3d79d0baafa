#pragma once
// One level of one map cell: three ground words, two wall words and the shared codes. Bits 0-12
// of a word are the tile number (0 = none), bits 13-15 its variant. A plain record; the thread
// that owns its grid.

#include "TileCodeList.h"

#include <cstdint>

namespace Corvanth
{

struct MapCellLevel
{
    static constexpr std::uint16_t kTileMask = 0x1FFF;

    // The next higher level of the same cell, or none.
    MapCellLevel* next = nullptr;
    std::uint16_t ground[3] = {};
    std::uint16_t wall[2] = {};
    TileCodeRef codes;

    // The five words and a reference of its own to the codes; next is left alone. (Inline: maps
    // copy and test hundreds of thousands of records per load.)
    void Copy(const MapCellLevel& other)
    {
        ground[0] = other.ground[0];
        ground[1] = other.ground[1];
        ground[2] = other.ground[2];
        wall[0] = other.wall[0];
        wall[1] = other.wall[1];
        codes = other.codes;
    }
    // Five words 0, codes released.
    void Empty()
    {
        ground[0] = ground[1] = ground[2] = 0;
        wall[0] = wall[1] = 0;
        codes.Reset();
    }
    bool IsEmpty() const
    {
        return ground[0] == 0 && ground[1] == 0 && ground[2] == 0 && wall[0] == 0 && wall[1] == 0 && !codes;
    }
    // Equal words and the same shared code list (or both none).
    static bool Equals(const MapCellLevel& a, const MapCellLevel& b);
};

} // namespace Corvanth
