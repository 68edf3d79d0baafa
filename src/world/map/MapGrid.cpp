/*
 * Stores a map's cells as chains of level records in one append-only block, with a head pointer
 * per cell, column by column. A store writes the new chain behind the last record and then moves
 * the head, so the replaced chain stays behind, unreachable, until a capacity growth compacts the
 * block. Capacity and block size are separate: MakeRoomFor raises the number, and PrepareCellStore
 * relocates the block when records really need the space. Decoders may instead build records
 * directly in the free tail and adopt them. A side table of known code lists relies on the records
 * holding those lists, so steps that end or empty records forget it first.
 */
#include "MapGrid.h"

#include "LevelChain.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace Corvanth
{
namespace
{

// Arithmetic shift, so -1 >> 4 = -1.
std::int32_t SectorOf(std::int32_t coordinate)
{
    return coordinate >> 4;
}

// Gives raw storage: no constructor runs, so a record exists only after placement new. The aligned
// form of new must be matched by the aligned delete in PoolDeleter.
MapCellLevel* AllocateRecords(std::size_t count)
{
    return static_cast<MapCellLevel*>(
        ::operator new (count * sizeof(MapCellLevel), std::align_val_t{alignof(MapCellLevel)}));
}

} // namespace

// Frees the block without ending any record, because it cannot know how many were constructed.
// Codes still held at that point would never be released, so DestroyRecords, Compact and Relocate
// end or empty the records first.
void MapGrid::PoolDeleter::operator()(MapCellLevel* records) const
{
    ::operator delete (records, std::align_val_t{alignof(MapCellLevel)});
}

// Leaves the head pointers alone, so they dangle afterwards; Reset clears them before it calls
// this.
void MapGrid::DestroyRecords()
{
    ForgetHeldCodes();
    MapCellLevel* records = m_pool.get();
    // A record without codes has nothing to end.
    for (std::size_t i = 0; i < m_poolUsed; ++i)
        if (records[i].codes)
            records[i].~MapCellLevel();
    m_poolUsed = 0;
    m_poolCapacity = 0;
    m_poolCompact = true;
}

void MapGrid::FreePool()
{
    DestroyRecords();
    m_pool.reset();
    m_poolBlockSize = 0;
}

MapGrid::~MapGrid()
{
    // The default destruction of the pool would free only the storage, so the records' code
    // references have to be released here.
    FreePool();
}

void MapGrid::Reset(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // Clearing keeps the vector's capacity, so a reset to a similar size does not allocate the
    // heads again.
    m_heads.clear();
    DestroyRecords();
    left = std::max(left, kMinCoordinate);
    top = std::max(top, kMinCoordinate);
    right = std::min(right, kMaxCoordinate);
    bottom = std::min(bottom, kMaxCoordinate);
    // An inverted or fully clipped rectangle becomes a 0 x 0 grid at the origin, for which
    // Contains is false everywhere.
    if (left >= right || top >= bottom)
        left = top = right = bottom = 0;
    m_left = left;
    m_top = top;
    m_width = right - left;
    m_height = bottom - top;
    const std::size_t cells = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    // A block larger than the new grid can ever need (every cell at 16 levels, plus as many
    // unreachable) is given back.
    if (m_poolBlockSize > cells * 2 * LevelChain::kMaxLevels)
        FreePool();
    // Swapping with an empty vector releases the memory, which clear would not do.
    if (m_heads.capacity() > 2 * cells)
        std::vector<MapCellLevel*>().swap(m_heads);
    m_heads.assign(cells, nullptr);

    m_firstSectorColumn = SectorOf(m_left);
    m_firstSectorRow = SectorOf(m_top);
    // Adding 15 rounds the exclusive right edge up to a whole sector. With left -3 and width 20
    // the cells run from -3 to 16: SectorOf(32) - SectorOf(-3) = 2 - (-1) = 3 columns, namely -1,
    // 0 and 1.
    m_sectorColumns = std::max(0, SectorOf(m_left + m_width + 15) - SectorOf(m_left));
    m_sectorRows = std::max(0, SectorOf(m_top + m_height + 15) - SectorOf(m_top));
    std::vector<MapSectorRecord>().swap(m_sectors);
    m_sectors.assign(static_cast<std::size_t>(m_sectorColumns) * static_cast<std::size_t>(m_sectorRows), {});
}

const MapCellLevel* MapGrid::GetLevel(std::int32_t x, std::int32_t y, std::int32_t z) const
{
    if (z < 0)
        return nullptr;
    const MapCellLevel* level = GetHead(x, y);
    // Stops early when the chain is shorter than z, which gives null.
    for (; level && z > 0; --z)
        level = level->next;
    return level;
}

std::int32_t MapGrid::GetLevelCount(std::int32_t x, std::int32_t y) const
{
    std::int32_t count = 0;
    for (const MapCellLevel* level = GetHead(x, y); level; level = level->next)
        ++count;
    return count;
}

MapCellLevel MapGrid::CopyLevel(std::int32_t x, std::int32_t y, std::int32_t z) const
{
    MapCellLevel copy;
    if (const MapCellLevel* level = GetLevel(x, y, z))
        copy.Copy(*level);
    return copy;
}

// With 1024 cells the result is 1536 up to 1536 records, 2048 for 1537 and 8192 for 5000. The grid
// must have a cell when records are needed, since doubling 0 never ends; the stores return early
// on an empty grid.
std::size_t MapGrid::CapacityFor(std::size_t needed) const
{
    const std::size_t cells = m_heads.size();
    std::size_t capacity = cells * 3 / 2;
    if (capacity < needed)
        for (capacity = cells; capacity < needed;)
            capacity *= 2;
    return capacity;
}

void MapGrid::Compact()
{
    // Every reachable record lies in the block, so a block of the same size (at least the usual
    // capacity) holds them all.
    const std::size_t blockSize = std::max(m_poolBlockSize, m_heads.size() * 3 / 2);
    // The cell whose chain starts at each record, so that the chains are found and moved in one
    // pass through the block in its order instead of one jump per cell.
    constexpr std::uint32_t kNoCell = 0xFFFFFFFFu;
    // A cell number always fits and never equals kNoCell: the largest grid has 4095 x 4095 =
    // 16769025 cells.
    std::vector<std::uint32_t> starts(m_poolUsed, kNoCell);
    // Both allocations come before the first change, so a failure here leaves the grid as it was.
    std::unique_ptr<MapCellLevel, PoolDeleter> pool(AllocateRecords(blockSize));
    MapCellLevel* from = m_pool.get();
    for (std::size_t cell = 0; cell < m_heads.size(); ++cell)
        if (m_heads[cell])
            starts[static_cast<std::size_t>(m_heads[cell] - from)] = static_cast<std::uint32_t>(cell);

    // Ending unreachable records may drop the last record that holds a noted list, so the table
    // can no longer vouch for its lists.
    ForgetHeldCodes();
    MapCellLevel* records = pool.get();
    std::size_t used = 0;
    for (std::size_t i = 0; i < m_poolUsed;)
    {
        if (starts[i] == kNoCell)
        {
            // Unreachable. A record without codes has nothing to end.
            if (from[i].codes)
                from[i].~MapCellLevel();
            ++i;
            continue;
        }
        // A chain is a run of consecutive records; its codes move, which leaves nothing to end.
        m_heads[starts[i]] = &records[used];
        // Advances i past the whole chain, so the outer loop next looks at the first record behind
        // it. This depends on each chain lying in consecutive records, as every store writes them.
        for (bool last = false; !last; ++i)
        {
            MapCellLevel& level = from[i];
            assert(level.next == nullptr || level.next == &from[i + 1]);
            MapCellLevel* record = new (&records[used++]) MapCellLevel;
            record->ground[0] = level.ground[0];
            record->ground[1] = level.ground[1];
            record->ground[2] = level.ground[2];
            record->wall[0] = level.wall[0];
            record->wall[1] = level.wall[1];
            record->codes = std::move(level.codes);
            last = level.next == nullptr;
            record->next = last ? nullptr : &records[used];
        }
    }
    // Frees the old block as raw storage; its records have been ended or have given up their
    // codes. The capacity is left for MakeRoomFor to set from the new m_poolUsed.
    m_pool = std::move(pool);
    m_poolBlockSize = blockSize;
    m_poolUsed = used;
    m_poolCompact = true;
}

// Each record keeps its index, so a pointer to from[7] becomes one to to[7], and m_poolUsed and
// m_poolCompact stay valid. The block size must be at least m_poolUsed. Noted code lists need not
// be forgotten, because the references move along with the records. Records a decoder has built
// beyond m_poolUsed are not carried over.
void MapGrid::Relocate(std::size_t blockSize)
{
    std::unique_ptr<MapCellLevel, PoolDeleter> block(AllocateRecords(blockSize));
    MapCellLevel* from = m_pool.get();
    MapCellLevel* to = block.get();
    auto moved = [from, to](MapCellLevel* record) { return record ? to + (record - from) : nullptr; };
    for (std::size_t i = 0; i < m_poolUsed; ++i)
    {
        MapCellLevel* record = new (&to[i]) MapCellLevel;
        record->ground[0] = from[i].ground[0];
        record->ground[1] = from[i].ground[1];
        record->ground[2] = from[i].ground[2];
        record->wall[0] = from[i].wall[0];
        record->wall[1] = from[i].wall[1];
        record->codes = std::move(from[i].codes);
        record->next = moved(from[i].next);
        from[i].~MapCellLevel();
    }
    for (MapCellLevel*& head : m_heads)
        head = moved(head);
    m_pool = std::move(block);
    m_poolBlockSize = blockSize;
}

void MapGrid::ReserveRecords(std::size_t count)
{
    if (!m_heads.empty() && m_poolUsed + count > m_poolBlockSize)
        Relocate(m_poolUsed + count);
}

// Changes the permitted number of records but does not enlarge the block. Compacting invalidates
// every pointer into the pool, so callers must fetch theirs afterwards or know that the pool is
// compact.
void MapGrid::MakeRoomFor(std::size_t count)
{
    if (m_poolUsed + count <= m_poolCapacity)
        return;
    // Unreachable records are dropped first; the count of those left sets the capacity.
    if (!m_poolCompact)
        Compact();
    m_poolCapacity = CapacityFor(m_poolUsed + count);
}

MapCellLevel* MapGrid::PrepareCellStore(std::size_t cell, std::size_t count)
{
    // The records are emptied in place and stay linked, so the cell keeps its level count. Their
    // codes go, hence the forgetting first.
    if (count == 0)
    {
        ForgetHeldCodes();
        for (MapCellLevel* level = m_heads[cell]; level; level = level->next)
            level->Empty();
        return nullptr;
    }
    // MakeRoomFor must have run before, so that the capacity covers the new records and the new
    // block is large enough.
    if (m_poolUsed + count > m_poolBlockSize)
        Relocate(m_poolCapacity);
    // The old chain becomes unreachable once the new one is committed.
    if (m_heads[cell])
        m_poolCompact = false;
    return m_pool.get() + m_poolUsed;
}

// Kept apart from the preparation so that the old chain is still the cell's while the new records
// are written. SetCellLevels can therefore copy from the very chain it replaces.
void MapGrid::CommitCellStore(std::size_t cell, MapCellLevel* first, std::size_t count)
{
    m_poolUsed += count;
    m_heads[cell] = first;
}

void MapGrid::MoveCellLevels(std::int32_t x, std::int32_t y, MapCellLevel* levels, std::uint32_t count)
{
    if (m_heads.empty())
        return;
    count = std::min(count, LevelChain::kMaxLevels);
    // The records lie outside the pool, so a growth that moves the pool leaves them in place.
    MakeRoomFor(count);
    // Tested after the growth, so a store outside the grid can still raise the capacity, as it
    // does in SetCellLevels and AdoptCellLevelsSlowly.
    if (!Contains(x, y))
        return;

    const std::size_t cell = GetCellIndex(x, y);
    MapCellLevel* first = PrepareCellStore(cell, count);
    if (!first)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        MapCellLevel* record = new (first + i) MapCellLevel;
        const MapCellLevel& level = levels[i];
        record->ground[0] = level.ground[0];
        record->ground[1] = level.ground[1];
        record->ground[2] = level.ground[2];
        record->wall[0] = level.wall[0];
        record->wall[1] = level.wall[1];
        record->codes = std::move(levels[i].codes);
        record->next = i + 1 < count ? record + 1 : nullptr;
    }
    CommitCellStore(cell, first, count);
}

void MapGrid::AdoptCellLevelsSlowly(std::int32_t x, std::int32_t y, std::uint32_t count)
{
    // Taken before the growth, and still valid after it: GetAppendArea hands out no area when the
    // growth would compact, and MakeRoomFor otherwise changes only the capacity.
    MapCellLevel* first = m_pool.get() + m_poolUsed;
    MakeRoomFor(count);
    if (!Contains(x, y) || count == 0)
    {
        // The records were constructed by the decoder but lie beyond m_poolUsed, so nothing else
        // would end them. A list noted for them may have no other holder, so the table is cleared
        // before the first record with codes goes.
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (first[i].codes)
                ForgetHeldCodes();
            first[i].~MapCellLevel();
        }
        if (count == 0 && Contains(x, y))
        {
            ForgetHeldCodes();
            for (MapCellLevel* level = m_heads[GetCellIndex(x, y)]; level; level = level->next)
                level->Empty();
        }
        return;
    }
    MapCellLevel*& head = m_heads[GetCellIndex(x, y)];
    if (head)
        m_poolCompact = false;
    for (std::uint32_t i = 0; i + 1 < count; ++i)
        first[i].next = first + i + 1;
    m_poolUsed += count;
    head = first;
}

MapCellLevel* MapGrid::GetWindowArea(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                     std::size_t count) const
{
    // The grid is a rectangle, so two opposite corners inside it prove that the whole window is.
    if (width <= 0 || height <= 0 || !Contains(x, y) || !Contains(x + width - 1, y + height - 1) ||
        m_poolUsed + count > m_poolBlockSize)
        return nullptr;
    if (m_poolUsed + count > m_poolCapacity)
    {
        // Cell by cell the pool would grow on the way; that only changes its capacity while no
        // cell's records are replaced, which would leave unreachable ones for the growth to drop.
        if (!m_poolCompact)
            return nullptr;
        for (std::int32_t i = 0; i < width; ++i)
        {
            MapCellLevel* const* heads = &m_heads[GetCellIndex(x + i, y)];
            for (std::int32_t j = 0; j < height; ++j)
                if (heads[j])
                    return nullptr;
        }
    }
    return m_pool.get() + m_poolUsed;
}

void MapGrid::AdoptWindowLevels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                const std::uint8_t* counts, std::size_t count)
{
    // Under the conditions GetWindowArea checked, this changes only the capacity, so the records
    // already built stay where they are.
    MakeRoomFor(count);
    MapCellLevel* first = m_pool.get() + m_poolUsed;
    bool replaced = false;
    for (std::int32_t i = 0; i < width; ++i)
    {
        MapCellLevel** heads = &m_heads[GetCellIndex(x + i, y)];
        for (std::int32_t j = 0; j < height; ++j)
        {
            replaced |= heads[j] != nullptr;
            heads[j] = first;
            // The counts follow the column order of the heads: in a window 16 high, cell (x + 2, y
            // + 3) takes counts[2 * 16 + 3] = counts[35]. A count of 0 would make the cell share
            // its head with the next one.
            first += *counts++;
        }
    }
    if (replaced)
        m_poolCompact = false;
    m_poolUsed += count;
}

void MapGrid::SetCellLevels(std::int32_t x, std::int32_t y, const MapCellLevel* chain)
{
    if (m_heads.empty())
        return;
    // Counting stops at 16, so levels beyond that are dropped.
    std::size_t count = 0;
    for (const MapCellLevel* level = chain; level && count < LevelChain::kMaxLevels; level = level->next)
        ++count;

    std::unique_ptr<LevelChain> source;
    const bool grows = m_poolUsed + count > m_poolCapacity;
    if (grows || m_poolUsed + count > m_poolBlockSize)
    {
        // The chain may lie in the pool that is about to move.
        source = std::make_unique<LevelChain>();
        source->CopyToArray(chain);
        chain = source->Relink();
    }
    if (grows)
        MakeRoomFor(count);
    if (!Contains(x, y))
        return;

    const std::size_t cell = GetCellIndex(x, y);
    MapCellLevel* first = PrepareCellStore(cell, count);
    if (!first)
        return;
    const MapCellLevel* level = chain;
    for (std::size_t i = 0; i < count; ++i, level = level->next)
    {
        MapCellLevel* record = new (first + i) MapCellLevel;
        record->Copy(*level);
        record->next = i + 1 < count ? record + 1 : nullptr;
    }
    CommitCellStore(cell, first, count);
}

// Rewrites the whole cell through a local copy: setting level 3 of a one-level cell stores four
// new records and leaves the old one unreachable. The record is copied before the store, so it may
// itself lie in the pool.
void MapGrid::SetLevel(const MapCellLevel& record, std::int32_t x, std::int32_t y, std::int32_t z)
{
    if (z < 0 || z >= static_cast<std::int32_t>(LevelChain::kMaxLevels))
        return;
    LevelChain levels;
    levels.CopyToArray(GetHead(x, y));
    if (levels.GetCount() < static_cast<std::uint32_t>(z) + 1)
        levels.SetCount(static_cast<std::uint32_t>(z) + 1);
    MapCellLevel& target = levels[static_cast<std::uint32_t>(z)];
    target.Copy(record);
    SetCellLevels(x, y, levels.Relink());
}

TileCodeRef MapGrid::TakeHeldCodes(const CodeFieldKey& field)
{
    // Also covers a table that was never allocated, for which the mask below would be meaningless.
    if (m_heldCodesUsed.empty())
        return nullptr;
    const std::size_t mask = m_heldCodes.size() - 1;
    // Linear probing ends because at least half the slots are free. The mask works as a remainder
    // since the table size is a power of two, 256 doubled as needed.
    for (std::size_t at = field.Hash();; ++at)
    {
        HeldCodesSlot& slot = m_heldCodes[at & mask];
        if (!slot.list)
            return nullptr;
        if (slot.field.low == field.low && slot.field.high == field.high)
            return slot.stock.HandOut(slot.list);
    }
}

void MapGrid::NoteHeldCodes(const CodeFieldKey& field, TileCodeList* list)
{
    if (!list)
        return;
    if (m_heldCodes.empty())
        m_heldCodes.resize(256);
    // Kept at most half full, so a probe ends soon at a free slot.
    if ((m_heldCodesUsed.size() + 1) * 2 > m_heldCodes.size())
    {
        std::vector<HeldCodesSlot> slots(m_heldCodes.size() * 2);
        const std::size_t mask = slots.size() - 1;
        // Slots move to new places under the wider mask, so each index in m_heldCodesUsed is
        // rewritten as well.
        for (std::uint32_t& from : m_heldCodesUsed)
        {
            std::size_t at = m_heldCodes[from].field.Hash();
            while (slots[at & mask].list)
                ++at;
            slots[at & mask] = m_heldCodes[from];
            from = static_cast<std::uint32_t>(at & mask);
        }
        m_heldCodes.swap(slots);
    }
    const std::size_t mask = m_heldCodes.size() - 1;
    std::size_t at = field.Hash();
    for (;; ++at)
    {
        HeldCodesSlot& slot = m_heldCodes[at & mask];
        if (!slot.list)
            break;
        if (slot.field.low == field.low && slot.field.high == field.high)
        {
            // The stocked references belong to the list noted earlier, so they go back to it
            // before the slot takes the new one.
            slot.stock.GiveBack(slot.list);
            slot.list = list;
            return;
        }
    }
    m_heldCodes[at & mask] = {field, list, {}};
    m_heldCodesUsed.push_back(static_cast<std::uint32_t>(at & mask));
}

// Empties all slots together, so no probe run is ever cut by a single freed slot. The table keeps
// its size for the next lists.
void MapGrid::ForgetHeldCodes() noexcept
{
    for (std::uint32_t at : m_heldCodesUsed)
    {
        HeldCodesSlot& slot = m_heldCodes[at];
        // May end the list, when the records that held it are gone already.
        slot.stock.GiveBack(slot.list);
        slot.list = nullptr;
    }
    m_heldCodesUsed.clear();
}

MapSectorRecord* MapGrid::GetSectorRecord(std::int32_t column, std::int32_t row)
{
    // Widened to 64 bits so that the subtraction cannot overflow for extreme columns or rows.
    const std::int64_t i = std::int64_t{column} - m_firstSectorColumn;
    const std::int64_t j = std::int64_t{row} - m_firstSectorRow;
    if (i < 0 || j < 0 || i >= m_sectorColumns || j >= m_sectorRows)
        return nullptr;
    // Sectors lie column by column like the cells: with first column -1, first row 0 and 32 rows,
    // sector (0, 5) is at 1 * 32 + 5 = 37. The pointer is valid until the next Reset.
    return &m_sectors[static_cast<std::size_t>(i * m_sectorRows + j)];
}

} // namespace Corvanth
