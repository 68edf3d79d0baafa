#pragma once
// Copies of a cell's chain of levels in a fixed array of up to 16 records, for editing a cell
// level by level and storing the result back. A plain value; the thread that owns the grid.

#include "MapCellLevel.h"

#include <cstdint>

namespace Corvanth
{

class LevelChain
{
public:
    // A cell holds at most this many levels in memory.
    static constexpr std::uint32_t kMaxLevels = 16;

    // Copies the chain from its first record into the array, at most 16 records; each copy takes
    // its own reference to the codes.
    void CopyToArray(const MapCellLevel* first);
    // Links the records in order, the last to none; the first record, or none when empty.
    MapCellLevel* Relink();

    std::uint32_t GetCount() const { return m_count; }
    // The number of records in use (at most 16); records added or dropped are emptied.
    void SetCount(std::uint32_t count);
    MapCellLevel& operator[](std::uint32_t index) { return m_levels[index]; }
    const MapCellLevel& operator[](std::uint32_t index) const { return m_levels[index]; }

private:
    MapCellLevel m_levels[kMaxLevels];
    std::uint32_t m_count = 0;
};

} // namespace Corvanth
