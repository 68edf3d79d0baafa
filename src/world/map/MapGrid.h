#pragma once
// The cells of one map in memory: per cell a chain of up to 16 levels, every record from one
// pool, and one record per 16 x 16 sector for the map editor. Owned by its map; main thread.

#include "MapCellLevel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Corvanth
{

// The 15 bytes of a code field of the map formats as two words: bytes 0-7, and bytes 8-14 in the
// low seven bytes of the second. A plain aggregate, so that decoders can keep arrays of them
// without clearing them first.
struct CodeFieldKey
{
    std::uint64_t low;
    std::uint64_t high;

    // For open-addressed tables of fields.
    std::size_t Hash() const
    {
        return static_cast<std::size_t>(((low * 0x9E3779B97F4A7C15u) ^ (high * 0xC2B2AE3D27D4EB4Fu)) >> 32);
    }
};

// Two numbers per sector, 0 after every reset; the map editor compares them to tell which
// sectors it has changed.
struct MapSectorRecord
{
    std::int32_t first = 0;
    std::int32_t second = 0;
};

class MapGrid
{
public:
    // A grid covers at most the cells -2047 <= x < 2048 and -2047 <= y < 2048.
    static constexpr std::int32_t kMinCoordinate = -2047;
    static constexpr std::int32_t kMaxCoordinate = 2048;

    MapGrid() = default;
    ~MapGrid();
    MapGrid(const MapGrid&) = delete;
    MapGrid& operator=(const MapGrid&) = delete;

    // Frees everything and covers the rectangle clipped to the limits (right and bottom
    // exclusive); every cell without levels.
    void Reset(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    std::int32_t GetLeft() const { return m_left; }
    std::int32_t GetTop() const { return m_top; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    bool Contains(std::int32_t x, std::int32_t y) const
    {
        return x >= m_left && y >= m_top && std::int64_t{x} - m_left < m_width &&
               std::int64_t{y} - m_top < m_height;
    }

    // The level-0 record of the cell, or none.
    const MapCellLevel* GetHead(std::int32_t x, std::int32_t y) const
    {
        return Contains(x, y) ? m_heads[GetCellIndex(x, y)] : nullptr;
    }
    // The level z of the cell, or none.
    const MapCellLevel* GetLevel(std::int32_t x, std::int32_t y, std::int32_t z) const;
    std::int32_t GetLevelCount(std::int32_t x, std::int32_t y) const;
    // A copy with its own code reference, or an empty record.
    MapCellLevel CopyLevel(std::int32_t x, std::int32_t y, std::int32_t z) const;

    // Replaces the cell's levels by copies of the chain (at most 16 records); an empty chain
    // empties the cell's levels but keeps them. A cell outside the grid is left alone.
    void SetCellLevels(std::int32_t x, std::int32_t y, const MapCellLevel* chain);
    // The same with the first count records of an array that lies outside the grid (at most 16
    // are taken), whose codes move into the grid: the array's records keep no codes. Their next
    // fields are not read. For decoders, which would otherwise take and drop a reference per code.
    void MoveCellLevels(std::int32_t x, std::int32_t y, MapCellLevel* levels, std::uint32_t count);
    // For decoders: raw storage for up to count records (at most 16) at the end of the pool, or
    // none when storing that many needs the pool moved first (then use MoveCellLevels). The caller
    // makes the records there (next fields none) and hands them to AdoptCellLevels before any
    // other change to the grid.
    MapCellLevel* GetAppendArea(std::uint32_t count)
    {
        count = count < 16 ? count : 16;
        // Neither a growth that compacts (it would drop the records) nor a relocation may come
        // first.
        if (m_heads.empty() || m_poolUsed + count > m_poolBlockSize ||
            (!m_poolCompact && m_poolUsed + count > m_poolCapacity))
            return nullptr;
        return m_pool.get() + m_poolUsed;
    }
    // Asks the processor to fetch the cells' head pointers of the rectangle, which a decoder of
    // windows that cross many rows is about to replace. A hint only.
    void PrefetchCells(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const
    {
        for (std::int32_t i = 0; i < width; ++i)
            if (Contains(x + i, y) && Contains(x + i, y + height - 1))
                for (std::int32_t j = 0; j < height; j += 8)
                    __builtin_prefetch(&m_heads[GetCellIndex(x + i, y + j)], 1);
    }
    // Makes the first count records of the append area the levels of the cell, as MoveCellLevels
    // would store them; a cell outside the grid ends them instead.
    void AdoptCellLevels(std::int32_t x, std::int32_t y, std::uint32_t count)
    {
        if (count == 0 || m_poolUsed + count > m_poolCapacity || !Contains(x, y))
        {
            AdoptCellLevelsSlowly(x, y, count);
            return;
        }
        MapCellLevel* first = m_pool.get() + m_poolUsed;
        MapCellLevel*& head = m_heads[GetCellIndex(x, y)];
        if (head)
            m_poolCompact = false;
        for (std::uint32_t i = 0; i + 1 < count; ++i)
            first[i].next = first + i + 1;
        m_poolUsed += count;
        head = first;
    }
    // For decoders: a reference of the caller's own to the shared list of a code field that
    // records of this grid hold, or none when the grid does not know one. The grid takes these
    // references a batch at a time and gives back what is left when it lets go of codes, which
    // makes it forget every list it knew. (A map's few distinct codes recur in every sector: this
    // spares the shared table's lock, and an atomic step per reference.)
    TileCodeRef TakeHeldCodes(const CodeFieldKey& field);
    // Tells the grid that its records hold the list of the field, or will once the cell that the
    // caller decodes is stored; a decoder that fails before then calls ForgetHeldCodes.
    void NoteHeldCodes(const CodeFieldKey& field, TileCodeList* list);
    void ForgetHeldCodes() noexcept;

    // For decoders of whole windows: raw storage for count records at the end of the pool, when
    // every cell of the window lies in the grid and AdoptWindowLevels can store them there as
    // AdoptCellLevels would cell by cell without moving or compacting the pool; else none (then
    // store cell by cell).
    MapCellLevel* GetWindowArea(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::size_t count) const;
    // Makes the count records of the window area the levels of the window's cells, column by
    // column: cell (x + i, y + j) gets the next counts[i * height + j] records (1 to 16), which the
    // caller made there, linked in order, the last to none. Nothing else may change the grid in
    // between.
    void AdoptWindowLevels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           const std::uint8_t* counts, std::size_t count);

    // Replaces level z (0 to 15) of the cell, adding empty levels below it as needed.
    void SetLevel(const MapCellLevel& record, std::int32_t x, std::int32_t y, std::int32_t z);

    std::int32_t GetFirstSectorColumn() const { return m_firstSectorColumn; }
    std::int32_t GetFirstSectorRow() const { return m_firstSectorRow; }
    std::int32_t GetSectorColumns() const { return m_sectorColumns; }
    std::int32_t GetSectorRows() const { return m_sectorRows; }
    // The record of the sector at (column, row) in sector units, or none outside the grid.
    MapSectorRecord* GetSectorRecord(std::int32_t column, std::int32_t row);

    std::size_t GetPoolCapacity() const { return m_poolCapacity; }
    std::size_t GetPoolUsed() const { return m_poolUsed; }
    // Makes room in memory for count more records, so that the pool growth of the stores that
    // follow moves nothing; the capacity the grid reports is unchanged. A hint: stores beyond it
    // still work.
    void ReserveRecords(std::size_t count);

private:
    std::size_t GetCellIndex(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(x - m_left) * static_cast<std::size_t>(m_height) +
               static_cast<std::size_t>(y - m_top);
    }
    void AdoptCellLevelsSlowly(std::int32_t x, std::int32_t y, std::uint32_t count);
    // A count of 0 empties the cell's levels and gives null; otherwise where the cell's count new
    // records go at the end of the pool, which has room for them once this returns.
    MapCellLevel* PrepareCellStore(std::size_t cell, std::size_t count);
    void CommitCellStore(std::size_t cell, MapCellLevel* first, std::size_t count);
    // The capacity for needed records: the cells x 3 / 2, or the cells doubled until enough.
    std::size_t CapacityFor(std::size_t needed) const;
    // Moves every reachable chain into a new block, in the old block's order, and drops the
    // unreachable records.
    void Compact();
    // Grows the capacity when count more records would not fit (see SetCellLevels), compacting
    // first when there are unreachable records.
    void MakeRoomFor(std::size_t count);
    // Moves every record, reachable or not, in pool order into a block of the size.
    void Relocate(std::size_t blockSize);

    std::int32_t m_left = 0;
    std::int32_t m_top = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::vector<MapCellLevel*> m_heads;
    // Raw storage: only the records in use are constructed, so a large pool costs no more than
    // the records it holds. The block is kept across resets (its pages are already mapped, which
    // makes the next map load several times faster) and may be smaller than the capacity until
    // records are stored there.
    struct PoolDeleter
    {
        void operator()(MapCellLevel* records) const;
    };
    // Ends every record in use and empties the pool; the block stays.
    void DestroyRecords();
    void FreePool();

    std::unique_ptr<MapCellLevel, PoolDeleter> m_pool;
    std::size_t m_poolBlockSize = 0;
    std::size_t m_poolCapacity = 0;
    std::size_t m_poolUsed = 0;
    // True while every record in use is reachable (after a growth or a reset, and until a cell's
    // levels are replaced): a growth then has nothing to drop, and since the order of chains in
    // the pool is nobody's concern, it only changes the capacity.
    bool m_poolCompact = true;
    std::int32_t m_firstSectorColumn = 0;
    std::int32_t m_firstSectorRow = 0;
    std::int32_t m_sectorColumns = 0;
    std::int32_t m_sectorRows = 0;
    std::vector<MapSectorRecord> m_sectors;

    // The lists of TakeHeldCodes by field, open addressing (a free slot has no list), each with
    // the references taken for handing out.
    struct HeldCodesSlot
    {
        CodeFieldKey field{};
        TileCodeList* list = nullptr;
        ReferenceStock stock;
    };
    std::vector<HeldCodesSlot> m_heldCodes;
    // The slots in use, so forgetting costs nothing when there is nothing to forget.
    std::vector<std::uint32_t> m_heldCodesUsed;
};

} // namespace Corvanth
