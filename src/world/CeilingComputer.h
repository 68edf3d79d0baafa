#pragma once
// Finds the roofs and upper floors to hide over the building the viewer stands in: the
// 4-connected area of tiles with something solid above the viewer's level, flood-filled from the
// viewer's tile, with the last eight areas kept in slots and reused least recently used last.
// Owned by the game view; main thread.

#include "core/GCObject.h"
#include "world/TileMap.h"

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
    // Whether the tile part lies over the viewer's covered area above the viewer's level.
    bool IsHidden(std::int32_t x, std::int32_t y, std::int32_t z);
    // The handler of the tile map's TileChanged: the changed tiles refill the areas when asked.
    void OnTileChanged(TileMap* sender, TileChangedEventArgs& args);

    void Recompute();
    // Makes the slot current and most recently used; 8 selects nothing.
    void SelectCeiling(std::uint8_t slot);

    std::uint8_t GetCurrentSlot() const { return m_currentSlot; }
    std::uint32_t GetClearCount() const { return m_clearCount; }
    std::int32_t GetSlotLevel(std::uint8_t slot) const { return m_slotLevels[slot]; }
    TileMap* GetTileMap() const { return m_tileMap; }

    // While a slot is pushed, IsHidden answers for it and never recomputes.
    void PushSlot(std::uint8_t slot) { m_slotStack.push_back(slot); }
    void PopSlot();
    std::uint8_t GetActiveSlot() const { return m_slotStack.empty() ? m_currentSlot : m_slotStack.back(); }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(CeilingComputer); }
    std::size_t GetExternalSize() const override { return m_valid.size() + m_fill.size(); }

protected:
    ~CeilingComputer() override;

private:
    void FloodFill(std::int32_t x, std::int32_t y);
    // Keeps the grids when the rectangle is unchanged; otherwise zeroed grids of the new one.
    void ResizeGrids(const TileRectangle& bounds);
    bool InGrid(std::int32_t x, std::int32_t y) const;
    std::size_t CellIndex(std::int32_t x, std::int32_t y) const;
    void SetTileMap(TileMap* tileMap);

    std::vector<std::uint8_t> m_valid;
    bool m_dirty = true;
    TileMap* m_tileMap = nullptr;
    TilePosition m_viewer;
    std::vector<std::uint8_t> m_fill;
    TileRectangle m_gridBounds;
    std::uint8_t m_currentSlot = kNoSlot;
    std::int32_t m_slotLevels[kSlots];
    std::uint8_t m_recency[kSlots];
    std::vector<std::uint8_t> m_slotStack;
    std::uint32_t m_clearCount = 0;
};

} // namespace Corvanth
