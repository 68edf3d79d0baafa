#pragma once
// For the isometric view: per tile, how far tall buildings in front of it reach over it,
// computed once on first demand. Owned by the game view; main thread.

#include "core/GCObject.h"
#include "TileMap.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class CeilingVisibilityGrid : public virtual GCObject
{
public:
    CeilingVisibilityGrid() = default;

    // The step towards the viewer (dx, dy), the rows a level covers, a row offset and the number
    // of levels; forgets every depth.
    void SetParameters(std::int32_t dx, std::int32_t dy, std::int32_t rowsPerLevel, std::int32_t rowOffset,
                       std::int32_t levelCount);
    void SetTileMap(TileMap* tileMap);
    void Invalidate(const TileRectangle& rectangle);
    // 0 for tiles whose shifted tile lies off the map.
    std::int32_t GetDepth(std::int32_t x, std::int32_t y);

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(CeilingVisibilityGrid); }
    std::size_t GetExternalSize() const override { return m_depths.size() * sizeof(std::int32_t); }

protected:
    ~CeilingVisibilityGrid() override;

private:
    std::int32_t ComputeDepth(std::int64_t x, std::int64_t y) const;

    TileMap* m_tileMap = nullptr;
    std::int32_t m_dx = 0;
    std::int32_t m_dy = 0;
    std::int32_t m_rowsPerLevel = 0;
    std::int32_t m_rowOffset = 0;
    std::int32_t m_levelCount = 0;
    TileRectangle m_bounds;
    std::vector<std::int32_t> m_depths;
};

} // namespace Corvanth
