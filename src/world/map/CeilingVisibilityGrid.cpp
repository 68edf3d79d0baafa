/*
 * Stores one depth per tile and works it out when it is first asked for. GetDepth shifts the asked
 * tile back against the view step, looks up the depth kept there and calls ComputeDepth if there
 * is none, which walks forward from that tile. SetParameters forgets the stored depths and
 * Invalidate those of a rectangle, while SetTileMap sizes the grid. No tile change is listened for
 * here, so Invalidate has to be called from outside.
 */
#include "CeilingVisibilityGrid.h"

#include "core/GC.h"

#include <algorithm>

namespace Corvanth
{

namespace
{
// Real depths start at 0, so -1 is free to mean "not yet known".
constexpr std::int32_t kNotComputed = -1;

// Takes 64-bit coordinates, so a tile shifted beyond the 32-bit range is rejected before it is
// narrowed.
bool Inside(const TileRectangle& bounds, std::int64_t x, std::int64_t y)
{
    return bounds.left <= x && x < bounds.right && bounds.top <= y && y < bounds.bottom;
}
} // namespace

CeilingVisibilityGrid::~CeilingVisibilityGrid() = default;

void CeilingVisibilityGrid::SetParameters(std::int32_t dx, std::int32_t dy, std::int32_t rowsPerLevel,
                                          std::int32_t rowOffset, std::int32_t levelCount)
{
    m_dx = dx;
    m_dy = dy;
    m_rowsPerLevel = rowsPerLevel;
    m_rowOffset = rowOffset;
    m_levelCount = levelCount;
    // A stored depth depends on these parameters, so none outlives a change of them.
    if (m_tileMap != nullptr)
        std::fill(m_depths.begin(), m_depths.end(), kNotComputed);
}

void CeilingVisibilityGrid::SetTileMap(TileMap* tileMap)
{
    if (tileMap == m_tileMap)
        return;
    m_tileMap = tileMap;
    // The bounds are copied once, and the depths are laid out by this copy, not by what the map
    // reports later.
    m_bounds = tileMap ? tileMap->GetBounds() : TileRectangle{};
    const std::int64_t width =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(m_bounds.right) - m_bounds.left);
    const std::int64_t height =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(m_bounds.bottom) - m_bounds.top);
    if (width == 0 || height == 0)
        m_bounds = {};
    m_depths.assign(static_cast<std::size_t>(width * height), kNotComputed);
}

// Depths are kept under the tile where the walk starts, so the rectangle names those tiles, not
// the ones passed to GetDepth. Parts outside the grid are clipped away.
void CeilingVisibilityGrid::Invalidate(const TileRectangle& rectangle)
{
    const std::int32_t left = std::max(rectangle.left, m_bounds.left);
    const std::int32_t top = std::max(rectangle.top, m_bounds.top);
    const std::int32_t right = std::min(rectangle.right, m_bounds.right);
    const std::int32_t bottom = std::min(rectangle.bottom, m_bounds.bottom);
    const std::size_t width = static_cast<std::size_t>(m_bounds.right - m_bounds.left);
    for (std::int32_t y = top; y < bottom; ++y)
        for (std::int32_t x = left; x < right; ++x)
            m_depths[static_cast<std::size_t>(y - m_bounds.top) * width +
                     static_cast<std::size_t>(x - m_bounds.left)] = kNotComputed;
}

std::int32_t CeilingVisibilityGrid::GetDepth(std::int32_t x, std::int32_t y)
{
    // 64-bit: large parameters shift the tile off the map instead of wrapping around.
    const std::int64_t shiftedX = x - static_cast<std::int64_t>(m_rowsPerLevel) * m_dx;
    const std::int64_t shiftedY = y - static_cast<std::int64_t>(m_rowsPerLevel) * m_dy;
    if (m_tileMap == nullptr || !Inside(m_bounds, shiftedX, shiftedY))
        return 0;
    const std::size_t width = static_cast<std::size_t>(m_bounds.right - m_bounds.left);
    // A reference into the grid, so the computed depth is stored for the next question.
    std::int32_t& depth = m_depths[static_cast<std::size_t>(shiftedY - m_bounds.top) * width +
                                   static_cast<std::size_t>(shiftedX - m_bounds.left)];
    if (depth == kNotComputed)
        depth = ComputeDepth(shiftedX, shiftedY);
    return depth;
}

// Returns the last step i whose tile is tall enough to reach back i rows, or 0. With 3 rows per
// level, 4 levels and offset 0, the walk takes at most 11 steps, and a tile whose top level is 3
// counts up to step (3 - 1) * 3 = 6.
std::int32_t CeilingVisibilityGrid::ComputeDepth(std::int64_t x, std::int64_t y) const
{
    std::int32_t depth = 0;
    const std::int64_t steps = static_cast<std::int64_t>(m_rowsPerLevel) * m_levelCount;
    if (steps <= 1)
        return depth;
    for (std::int64_t i = 1;; ++i)
    {
        const std::int64_t top =
            m_tileMap->GetTopSolidLevel({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), 0});
        // Later hits overwrite earlier ones, so the farthest reaching tile decides.
        if (top > 0 && (top - 1) * m_rowsPerLevel + m_rowOffset >= i)
            depth = static_cast<std::int32_t>(i);
        x += m_dx;
        y += m_dy;
        // Tested after the step, so the next tile is known to be on the map before it is read.
        if (!Inside(m_bounds, x, y) || i + 1 >= steps)
            break;
    }
    return depth;
}

void CeilingVisibilityGrid::Trace()
{
    GC::AddRoot(m_tileMap);
    GCObject::Trace();
}

} // namespace Corvanth
