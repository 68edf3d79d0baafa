#pragma once
// One level of one map cell: three ground words, two wall words and the shared codes. Bits 0-12
// of a word are the tile number (0 = none), bits 13-15 its variant. A plain record; the thread
// that owns its grid.

#include "world/TileCodeList.h"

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

    // The five words and a reference of its own to the codes; next is left alone.
    void Copy(const MapCellLevel& other);
    // Five words 0, codes released.
    void Empty();
    bool IsEmpty() const;
    // Equal words and the same shared code list (or both none).
    static bool Equals(const MapCellLevel& a, const MapCellLevel& b);
};

} // namespace Corvanth
