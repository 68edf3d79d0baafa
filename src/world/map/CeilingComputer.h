#pragma once
// Finds the roofs and upper floors to hide over the building the viewer stands in: the
// 4-connected area of tiles with something solid above the viewer's level, flood-filled from the
// viewer's tile, with the last eight areas kept in slots and reused least recently used last.
// Owned by the game view; main thread.

#include "core/GCObject.h"
#include "TileMap.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class CeilingComputer : public virtual GCObject
{
public:
    static constexpr std::uint8_t kSlots = 8;
    // The slot meaning "nothing hidden".
    static constexpr std::uint8_t kNoSlot = 8;
    static constexpr std::int32_t kEmptyLevel = 2147483647;

    CeilingComputer();

    // Called each frame with the viewer's tile and its space's tile map (none when ceilings are
    // off). recomputed becomes true when the areas were filled anew; a z of 2147483647 does
    // nothing at all.
    void Update(const TilePosition& position, TileMap* tileMap, bool& recomputed);
    // Whether the tile part lies over the viewer's covered area above the viewer's level. Asked
    // for every drawn tile part: the grids cover the tile map's bounds as of the last
    // recomputation, and asking them instead of the tile map keeps this a few comparisons and
    // one byte read.
    bool IsHidden(std::int32_t x, std::int32_t y, std::int32_t z)
    {
        // Slot 8 and empty slots have the highest level, so the level test answers for them;
        // the grids are empty while there is no tile map.
        if (m_activeLevel >= z)
            return false;
        const std::uint32_t column =
            static_cast<std::uint32_t>(x) - static_cast<std::uint32_t>(m_gridBounds.left);
        const std::uint32_t row =
            static_cast<std::uint32_t>(y) - static_cast<std::uint32_t>(m_gridBounds.top);
        if (column >= m_gridWidth || row >= m_gridHeight)
            return false;
        // The active slot's own plane, reached through its row table, holds 0 or kInArea for a
        // tile that did not change: that byte is the answer.
        const std::uint8_t cell = m_activeRows[row][column];
        if (cell > kInArea) [[unlikely]]
            return TestChanged(x, y);
        return cell != 0;
    }

    // The handler of the tile map's TileChanged: the changed tiles refill the areas when asked.
    void OnTileChanged(TileMap* sender, SpaceEventArgs& args);

    void Recompute();
    // Makes the slot current and most recently used; 8 selects nothing.
    void SelectCeiling(std::uint8_t slot);

    std::uint8_t GetCurrentSlot() const { return m_currentSlot; }
    std::uint32_t GetClearCount() const { return m_clearCount; }
    std::int32_t GetSlotLevel(std::uint8_t slot) const
    {
        return m_slotLevels[slot < kSlots ? slot : kNoSlot];
    }
    TileMap* GetTileMap() const { return m_tileMap; }

    // While a slot is pushed, IsHidden answers for it and never recomputes.
    // A slot above 8 counts as 8.
    void PushSlot(std::uint8_t slot);
    void PopSlot();
    std::uint8_t GetActiveSlot() const { return m_activeSlot; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(CeilingComputer); }
    std::size_t GetExternalSize() const override
    {
        return m_cells.size() + m_rows.size() * sizeof(const std::uint8_t*);
    }

protected:
    ~CeilingComputer() override;

private:
    // A changed tile was asked about: while a slot is pushed, answer from its area as it is;
    // otherwise fill the areas anew, then answer for the slot asked with.
    bool TestChanged(std::int32_t x, std::int32_t y);
    void FloodFill(std::int32_t x, std::int32_t y);
    // Keeps the grids when the rectangle is unchanged; otherwise zeroed grids of the new one.
    void ResizeGrids(const TileRectangle& bounds);
    bool InGrid(std::int32_t x, std::int32_t y) const
    {
        return m_gridBounds.left <= x && x < m_gridBounds.right && m_gridBounds.top <= y &&
               y < m_gridBounds.bottom;
    }
    // For a tile inside the grids.
    std::size_t CellIndex(std::int32_t x, std::int32_t y) const
    {
        return static_cast<std::size_t>(y - m_gridBounds.top) * m_gridWidth +
               static_cast<std::size_t>(x - m_gridBounds.left);
    }
    std::uint8_t* Plane(std::uint8_t slot) { return m_cells.data() + slot * m_planeSize; }
    const std::uint8_t* Plane(std::uint8_t slot) const { return m_cells.data() + slot * m_planeSize; }
    void SetTileMap(TileMap* tileMap);
    // Takes the active slot, its level and its row table from the stack, the current slot and
    // the slot levels; called after every change to any of them and after the grids moved.
    void RefreshActiveSlot();

    // What a question reads, together: the active slot's level (the top of the slot stack, or
    // the current slot), the grids' rectangle and the active slot's row table.
    std::int32_t m_activeLevel = kEmptyLevel;
    TileRectangle m_gridBounds;
    std::uint32_t m_gridWidth = 0;
    std::uint32_t m_gridHeight = 0;
    const std::uint8_t* const* m_activeRows = nullptr;

    // One plane of bytes per slot, a tile to a byte: kInArea when the tile belongs to the slot's
    // area, kChanged (in every plane) when the tile changed since the cache was last cleared.
    static constexpr std::uint8_t kInArea = 1;
    static constexpr std::uint8_t kChanged = 2;
    std::vector<std::uint8_t> m_cells;
    std::size_t m_planeSize = 0;
    // Per slot, the start of each row of its plane.
    std::vector<const std::uint8_t*> m_rows;
    bool m_dirty = true;
    TileMap* m_tileMap = nullptr;
    TilePosition m_viewer;
    std::uint8_t m_currentSlot = kNoSlot;
    std::uint8_t m_activeSlot = kNoSlot;
    // One more for slot 8, always empty.
    std::int32_t m_slotLevels[kSlots + 1];
    std::uint8_t m_recency[kSlots];
    std::vector<std::uint8_t> m_slotStack;
    std::uint32_t m_clearCount = 0;
};

} // namespace Corvanth
