/*
 * Keeps a deque of screen rows in step with the view's rectangle and hands drawing, lighting,
 * picking and sprite changes on to the row and level concerned. The rows hold consecutive keys,
 * because UpdateRows adds them one key at a time at either end. The resync flag links the parts:
 * Clear and RebuildAll set it, and UpdateRows touches rows and columns just while it is set. A
 * sprite change first maps its tile to a screen cell and is dropped when that cell has no row
 * here.
 */
#include "DrawRowList.h"

#include "DrawRowMath.h"
#include "GameControl2D.h"
#include "SpriteDrawable.h"
#include "core/ProfileScope.h"
#include "world/map/CeilingVisibilityGrid.h"

#include <algorithm>
#include <cmath>

namespace Corvanth
{

void DrawRowList::UpdateRows()
{
    const RectF range = m_view->GetViewRectangle();
    const std::int32_t tileHeight = m_view->GetTileHeight();
    const std::int32_t rowHeight = m_view->GetRowHeight();
    const float half = static_cast<float>(tileHeight / 2);
    // The division rounds down so that rows above the origin count correctly. With tile height 32,
    // row height 16, no margin and a top of -20, the value is -20 + 16 - 16 = -20 and gives row
    // -2; plain division would give -1 and lose a row.
    const std::int32_t firstRow = FloorDiv(
        static_cast<std::int32_t>(std::trunc(range.top - static_cast<float>(m_view->GetPreloadTop()) + half -
                                             static_cast<float>(tileHeight - rowHeight))),
        rowHeight);
    std::int32_t lastRow = FloorDiv(
        static_cast<std::int32_t>(std::trunc(static_cast<float>(m_view->GetPreloadBottom()) + (range.bottom - 1.0f) + half)),
        rowHeight);
    if (lastRow < firstRow)
    {
        Clear();
        // Clear has just requested a resync; taking that back leaves the list empty until
        // something requests one again.
        m_resync = false;
        return;
    }
    // Rows below the range are kept too: with a z offset of 0, tile height 32 and row height 16,
    // two more.
    lastRow += (m_view->GetZOffset() + tileHeight) / rowHeight;
    {
        ProfileScope scope("GameControl2D::DrawRowList::UpdateRows #1");
        std::int32_t extra = 0;
        const std::int32_t ratio = tileHeight / rowHeight;
        CeilingVisibilityGrid* grid = m_view->GetVisibilityGrid();
        for (std::int32_t i = 0; i < 2; ++i)
        {
            std::int32_t first = 0;
            std::int32_t last = 0;
            DrawRow::ComputeColumnRange(*m_view, lastRow + i, first, last);
            for (std::int32_t column = first; column <= last; ++column)
            {
                const PointI tile = m_view->CellToTile(lastRow + i, column);
                // Turns a depth in tiles into rows, less the i rows this row already lies below
                // lastRow. With ratio 2, a depth of 3 found at i = 1 asks for 3 * 2 - 1 = 5
                // further rows.
                extra = std::max(extra, grid->GetDepth(tile.x, tile.y) * ratio - i);
            }
        }
        lastRow += extra;
    }
    if (!m_resync)
        return;
    {
        ProfileScope scope("GameControl2D::DrawRowList::UpdateRows #2");
        // Reset before the rows update, so a request made during row.Update() stays set for the
        // next call.
        m_resync = false;
        while (!m_rows.empty() && m_rows.front().GetKey() < firstRow)
        {
            // Clear detaches the sprites' drawables, so it has to come before the row is
            // destroyed.
            m_rows.front().Clear();
            m_rows.pop_front();
        }
        while (!m_rows.empty() && m_rows.back().GetKey() > lastRow)
        {
            m_rows.back().Clear();
            m_rows.pop_back();
        }
        // An empty deque is seeded with firstRow, which also gives the next loop a back() to read.
        // Otherwise the keys run down by one: a front of 5 with firstRow 3 adds 4, then 3.
        while (m_rows.empty() || m_rows.front().GetKey() > firstRow)
            m_rows.emplace_front(m_view, m_rows.empty() ? firstRow : m_rows.front().GetKey() - 1);
        while (m_rows.back().GetKey() < lastRow)
            m_rows.emplace_back(m_view, m_rows.back().GetKey() + 1);
    }
    ProfileScope scope("GameControl2D::DrawRowList::UpdateRows #3");
    for (DrawRow& row : m_rows)
        row.Update();
}

void DrawRowList::Draw()
{
    ProfileScope scope("GameControl2D::DrawRowList::Draw");
    const RectF range = m_view->GetViewRectangle();
    // An inverted range becomes a clip of zero size instead of one with its right edge left of its
    // left edge.
    const RectF clipF{range.left, range.left + std::max(range.right - range.left, 0.0f), range.top,
                      range.top + std::max(range.bottom - range.top, 0.0f)};
    const RectI clip{static_cast<std::int32_t>(clipF.left), static_cast<std::int32_t>(clipF.right),
                     static_cast<std::int32_t>(clipF.top), static_cast<std::int32_t>(clipF.bottom)};
    for (DrawRow& row : m_rows)
        for (DrawRowLevel& level : row.GetLevels())
            if (m_view->IsLevelVisible(level.GetLevel()))
                level.Draw(clip);
}

void DrawRowList::DrawLighting()
{
    ProfileScope scope("GameControl2D::DrawRowList::DrawLighting");
    for (DrawRow& row : m_rows)
        for (DrawRowLevel& level : row.GetLevels())
            level.DrawLighting();
}

void DrawRowList::Clear()
{
    for (DrawRow& row : m_rows)
        row.Clear();
    m_rows.clear();
    m_resync = true;
}

void DrawRowList::RebuildAll()
{
    for (DrawRow& row : m_rows)
        row.RebuildColumns();
    m_resync = true;
}

void DrawRowList::Refresh(float timeStep)
{
    for (DrawRow& row : m_rows)
        row.Refresh(timeStep);
}

// A linear search; null means the row is not cached. Adding rows at the ends of a deque leaves the
// returned pointer valid, removing that row does not.
DrawRow* DrawRowList::FindRow(std::int32_t key)
{
    for (DrawRow& row : m_rows)
        if (row.GetKey() == key)
            return &row;
    return nullptr;
}

// One hit is passed through all levels, hidden ones included, with no early exit; each level
// decides from what the hit already holds whether it may still change it.
void DrawRowList::HitTest(const RectI& rect, DrawHit& hit) const
{
    for (const DrawRow& row : m_rows)
        for (const DrawRowLevel& level : row.GetLevels())
            level.HitTest(rect, hit);
}

void DrawRowList::RebuildCell(std::int32_t rowKey, std::int32_t column)
{
    if (DrawRow* row = FindRow(rowKey))
        row->RebuildCell(column);
}

// The column is checked before the level is grown, so a sprite outside the range creates no empty
// level. Such a sprite is not lost: BuildCell takes it from the tracked sprites once its column is
// built.
DrawRowLevel* DrawRowList::FindLevelForAdding(const TilePosition& cell)
{
    const DrawCell screen = m_view->TileToCell(cell.x, cell.y);
    std::int32_t first = 0;
    std::int32_t last = 0;
    DrawRow::ComputeColumnRange(*m_view, screen.row, first, last);
    if (screen.column < first || screen.column > last)
        return nullptr;
    DrawRow* row = FindRow(screen.row);
    return row ? row->GetLevel(cell.z, true) : nullptr;
}

DrawRowLevel* DrawRowList::FindExistingLevel(const TilePosition& cell, DrawRow** found)
{
    const DrawCell screen = m_view->TileToCell(cell.x, cell.y);
    DrawRow* row = FindRow(screen.row);
    // Reported even when the level is missing, so the caller must test the level before using the
    // row.
    if (found)
        *found = row;
    return row ? row->GetLevel(cell.z, false) : nullptr;
}

void DrawRowList::AddSprite(Sprite* sprite, const TilePosition& cell, const Vector3f& offset)
{
    if (DrawRowLevel* level = FindLevelForAdding(cell))
        level->GetSprites().Add(sprite, cell, offset);
}

void DrawRowList::RemoveSprite(Sprite* sprite, const TilePosition& cell, bool mayLinger)
{
    DrawRow* row = nullptr;
    DrawRowLevel* level = FindExistingLevel(cell, &row);
    if (!level)
        return;
    level->GetSprites().Remove(sprite, mayLinger);
    // Must come last, since trimming may destroy the level just used.
    row->TrimEmptyLevels();
}

void DrawRowList::MoveSprite(Sprite* sprite, const TilePosition& oldCell, const TilePosition& newCell,
                             const Vector3f& offset)
{
    // Growing the new level may move the old one when both lie in one row: look the old one up
    // afterwards.
    DrawRowLevel* newLevel = FindLevelForAdding(newCell);
    DrawRow* oldRow = nullptr;
    // This lookup does not grow the row, so newLevel stays valid.
    DrawRowLevel* oldLevel = FindExistingLevel(oldCell, &oldRow);
    if (newLevel && oldLevel)
    {
        if (!newLevel->GetSprites().Move(oldCell, sprite, oldLevel->GetSprites(), newCell, offset))
            newLevel->GetSprites().Add(sprite, newCell, offset);
    }
    else if (oldLevel)
    {
        // The sprite has left the cached area, so its entry goes at once without lingering.
        oldLevel->GetSprites().Remove(sprite, false);
        oldRow->TrimEmptyLevels();
    }
    else if (newLevel)
    {
        newLevel->GetSprites().Add(sprite, newCell, offset);
    }
}

void DrawRowList::RemoveDrawable(SpriteDrawable* drawable)
{
    // The wait is over, so lingering is refused this time; otherwise the entry could stay on.
    RemoveSprite(drawable->GetSprite(), drawable->GetCell(), false);
}

void DrawRowList::Trace()
{
    for (DrawRow& row : m_rows)
        row.Trace();
}

} // namespace Corvanth
