/*
 * Keeps up to eight flood-filled areas of covered tiles, so that a viewer walking back into one
 * needs no new fill. Update compares the viewer's tile with the stored areas and either selects a
 * matching slot or has Recompute fill the least recently used one. Tile changes merely mark cells;
 * the work is put off until IsHidden reads a marked cell and TestChanged clears the cache and
 * fills again. Whatever changes the current slot, the slot stack, the levels or the grids must end
 * in RefreshActiveSlot, because IsHidden reads the copies it makes.
 */
#include "CeilingComputer.h"

#include "core/GC.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth
{

CeilingComputer::CeilingComputer()
{
    for (std::uint8_t slot = 0; slot < kSlots; ++slot)
        m_recency[slot] = slot;
    // Includes the ninth entry, which stands for kNoSlot and keeps this level from then on.
    std::fill(m_slotLevels, m_slotLevels + kSlots + 1, kEmptyLevel);
    // There is no tile map yet, so this settles the empty state and uses up the initial m_dirty.
    Recompute();
}

CeilingComputer::~CeilingComputer() = default;

void CeilingComputer::ResizeGrids(const TileRectangle& bounds)
{
    if (bounds == m_gridBounds)
        return;
    // Subtracted in 64 bits, since the distance between two 32-bit edges may not fit in 32.
    const std::int64_t width =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(bounds.right) - bounds.left);
    const std::int64_t height =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(bounds.bottom) - bounds.top);
    m_gridBounds = width > 0 && height > 0 ? bounds : TileRectangle{};
    m_gridWidth = width > 0 && height > 0 ? static_cast<std::uint32_t>(width) : 0;
    m_gridHeight = width > 0 && height > 0 ? static_cast<std::uint32_t>(height) : 0;
    m_planeSize = static_cast<std::size_t>(width * height);
    // New cells are not valid and belong to no area, so the next question refills the areas.
    m_cells.assign(m_planeSize * kSlots, kChanged);
    m_rows.resize(static_cast<std::size_t>(m_gridHeight) * kSlots);
    // The row starts point into m_cells, so they are rebuilt after each assign. m_activeRows stays
    // stale until RefreshActiveSlot runs, which Recompute does last.
    for (std::uint8_t slot = 0; slot < kSlots; ++slot)
        for (std::uint32_t row = 0; row < m_gridHeight; ++row)
            m_rows[slot * std::size_t{m_gridHeight} + row] =
                Plane(slot) + static_cast<std::size_t>(row) * m_gridWidth;
}

// Moves the TileChanged subscription along with the pointer, so one map at a time reports here.
// The grids are left alone; Update follows a change of map with Recompute.
void CeilingComputer::SetTileMap(TileMap* tileMap)
{
    if (tileMap == m_tileMap)
        return;
    if (m_tileMap != nullptr)
        m_tileMap->TileChanged.Unsubscribe<&CeilingComputer::OnTileChanged>(this);
    m_tileMap = tileMap;
    if (m_tileMap != nullptr)
        m_tileMap->TileChanged.Subscribe<&CeilingComputer::OnTileChanged>(this);
}

void CeilingComputer::Update(const TilePosition& position, TileMap* tileMap, bool& recomputed)
{
    // Returns before recomputed is written, so the caller's value stays.
    if (position.z == kEmptyLevel)
        return;
    recomputed = false;
    if (tileMap != m_tileMap)
    {
        // Areas of another map mean nothing here, so Recompute has to drop all slots, not just
        // refill one.
        m_dirty = true;
        recomputed = true;
    }
    else if (tileMap != nullptr && tileMap->Contains(m_viewer.x, m_viewer.y) &&
             tileMap->Contains(position.x, position.y))
    {
        if (position.z < tileMap->GetTopSolidLevel(position))
        {
            bool found = false;
            for (std::uint8_t slot = 0; slot < kSlots && !found; ++slot)
            {
                // A slot fits when it was filled at the viewer's level and its area holds the
                // viewer's tile. Testing the kInArea bit alone lets a cell that is also marked as
                // changed still match.
                if (m_slotLevels[slot] == position.z && InGrid(position.x, position.y) &&
                    (Plane(slot)[CellIndex(position.x, position.y)] & kInArea))
                {
                    SelectCeiling(slot);
                    found = true;
                }
            }
            if (!found)
                recomputed = true;
        }
        else
            SelectCeiling(kNoSlot);
    }
    // Recompute reads both the viewer and the tile map from the members, so they are stored first.
    m_viewer = position;
    SetTileMap(tileMap);
    if (recomputed)
        Recompute();
}

bool CeilingComputer::TestChanged(std::int32_t x, std::int32_t y)
{
    // Read before Recompute, which can make another slot active.
    const std::uint8_t slot = m_activeSlot;
    if (!m_slotStack.empty())
        return (Plane(slot)[CellIndex(x, y)] & kInArea) != 0;
    m_dirty = true;
    Recompute();
    // The grids may have taken new bounds in Recompute, so the tile is tested against them again
    // before its cell is read.
    return InGrid(x, y) && (Plane(slot)[CellIndex(x, y)] & kInArea) != 0;
}

void CeilingComputer::OnTileChanged(TileMap* sender, SpaceEventArgs& args)
{
    if (sender != m_tileMap)
        return;
    const TileRectangle& changed = args.GetRegion();
    // Clipped to the grids, which can differ from the map's bounds until the next Recompute.
    const std::int32_t left = std::max(changed.left, m_gridBounds.left);
    const std::int32_t top = std::max(changed.top, m_gridBounds.top);
    const std::int32_t right = std::min(changed.right, m_gridBounds.right);
    const std::int32_t bottom = std::min(changed.bottom, m_gridBounds.bottom);
    // Adds kChanged beside kInArea, giving 2 or 3, so the old areas stay readable for Update and
    // for pushed slots while IsHidden sees a value above kInArea.
    for (std::uint8_t slot = 0; slot < kSlots; ++slot)
        for (std::int32_t y = top; y < bottom; ++y)
            for (std::int32_t x = left; x < right; ++x)
                Plane(slot)[CellIndex(x, y)] |= kChanged;
}

void CeilingComputer::SelectCeiling(std::uint8_t slot)
{
    if (slot == m_currentSlot)
        return;
    if (slot != kNoSlot)
    {
        // m_recency runs from most to least recently used. kNoSlot is not in it, so selecting
        // nothing leaves the order as it was.
        std::uint8_t* found = std::find(m_recency, m_recency + kSlots, slot);
        if (found == m_recency + kSlots)
            throw std::logic_error("Couldn't find value in LRU.");
        // Moves the slot to the front and the ones before it back by one: choosing 2 in 0, 1, 2, 3
        // gives 2, 0, 1, 3.
        std::rotate(m_recency, found, found + 1);
    }
    m_currentSlot = slot;
    RefreshActiveSlot();
}

void CeilingComputer::RefreshActiveSlot()
{
    // A pushed slot hides the current one until the stack is empty again.
    m_activeSlot = m_slotStack.empty() ? m_currentSlot : m_slotStack.back();
    m_activeLevel = m_slotLevels[m_activeSlot];
    // Slot 8 answers by its level alone; its rows are never read.
    m_activeRows = m_rows.data() + (m_activeSlot < kSlots ? m_activeSlot : 0) * std::size_t{m_gridHeight};
}

void CeilingComputer::Recompute()
{
    ResizeGrids(m_tileMap ? m_tileMap->GetBounds() : TileRectangle{});
    if (m_dirty)
    {
        m_dirty = false;
        std::fill(m_cells.begin(), m_cells.end(), 0);
        ++m_clearCount;
        std::fill(m_slotLevels, m_slotLevels + kSlots, kEmptyLevel);
    }
    if (m_tileMap != nullptr && m_tileMap->Contains(m_viewer.x, m_viewer.y) &&
        InGrid(m_viewer.x, m_viewer.y) && m_viewer.z < m_tileMap->GetTopSolidLevel(m_viewer))
    {
        // The last in the order is the least recently used, so the area to be replaced is not the
        // current one.
        const std::uint8_t slot = m_recency[kSlots - 1];
        // Set before SelectCeiling, which copies the level into m_activeLevel.
        m_slotLevels[slot] = m_viewer.z;
        SelectCeiling(slot);
        std::uint8_t* plane = Plane(slot);
        // Clears the old area but keeps the kChanged marks.
        for (std::size_t cell = 0; cell < m_planeSize; ++cell)
            plane[cell] &= static_cast<std::uint8_t>(~kInArea);
        FloodFill(m_viewer.x, m_viewer.y);
    }
    else
        SelectCeiling(kNoSlot);
    // SelectCeiling returns early when the slot stays the same, yet the levels or the row table
    // may have moved, so the copies are taken again here.
    RefreshActiveSlot();
}

// Fills the current slot's plane from the viewer's tile, so the slot must be selected and its old
// area cleared beforehand. Runs along a row are marked directly; tiles in the rows above and below
// go on the stack.
void CeilingComputer::FloodFill(std::int32_t startX, std::int32_t startY)
{
    std::uint8_t* plane = Plane(m_currentSlot);
    const std::int32_t level = m_viewer.z;
    auto eligible = [&](std::int32_t x, std::int32_t y)
    {
        return InGrid(x, y) && m_tileMap->Contains(x, y) && !(plane[CellIndex(x, y)] & kInArea) &&
               m_tileMap->GetTopSolidLevel({x, y, 0}) > level;
    };
    std::vector<TilePosition> stack;
    auto visit = [&](std::int32_t x, std::int32_t y)
    {
        if (eligible(x, y))
        {
            // Marked when pushed, not when popped, so a tile enters the stack at most once.
            plane[CellIndex(x, y)] |= kInArea;
            stack.push_back({x, y, 0});
        }
    };
    // The start needs no test: Recompute has already found it in the grid and covered.
    plane[CellIndex(startX, startY)] |= kInArea;
    stack.push_back({startX, startY, 0});
    while (!stack.empty())
    {
        const TilePosition tile = stack.back();
        stack.pop_back();
        visit(tile.x, tile.y - 1);
        visit(tile.x, tile.y + 1);
        for (std::int32_t direction : {-1, 1})
        {
            // Counted in 64 bits so that stepping past the edge of the 32-bit range ends the run
            // instead of overflowing.
            for (std::int64_t x = static_cast<std::int64_t>(tile.x) + direction;
                 x >= INT32_MIN && x <= INT32_MAX && eligible(static_cast<std::int32_t>(x), tile.y);
                 x += direction)
            {
                const auto column = static_cast<std::int32_t>(x);
                plane[CellIndex(column, tile.y)] |= kInArea;
                visit(column, tile.y - 1);
                visit(column, tile.y + 1);
            }
        }
    }
}

// With nothing pushed, the current slot simply stays active.
void CeilingComputer::PopSlot()
{
    if (!m_slotStack.empty())
        m_slotStack.pop_back();
    RefreshActiveSlot();
}

void CeilingComputer::PushSlot(std::uint8_t slot)
{
    m_slotStack.push_back(slot < kSlots ? slot : kNoSlot);
    RefreshActiveSlot();
}

void CeilingComputer::Trace()
{
    GC::AddRoot(m_tileMap);
    GCObject::Trace();
}

} // namespace Corvanth
