/*
 * Keeps one row of the view's cells built for the columns in sight, as a stack of levels that each
 * hold ground, walls and sprites. Update derives the column range from the view, drops what left
 * it and builds what entered it; BuildCell fetches a cell's art and sprites, and Emit turns them
 * into placed items. The built columns form one unbroken range from m_first to m_last. Animated
 * pieces are also recorded in a set shared by all levels of the row, which Refresh advances and
 * which trimming and rebuilding must keep in step with the items.
 */
#include "DrawRow.h"

#include "DrawHit.h"
#include "DrawRowMath.h"
#include "GameControl2D.h"
#include "SpriteDrawable.h"
#include "core/GC.h"
#include "game/view/art/CellArt.h"
#include "game/view/art/TileAnimation.h"
#include "world/spaces/SpriteSpace.h"

#include <cmath>

namespace Corvanth
{
namespace
{

// Added to the depth key, so a wall piece gets a key one above the ground pieces of its cell.
constexpr std::int32_t kWallKind = 1;
// A wall piece leans this far to the right per pixel of height.
constexpr double kSlantPerPixel = -1.625;

// Reused from cell to cell (main thread only; a cell build never starts another).
thread_local std::vector<TrackedSprite> t_cellSprites;
thread_local std::vector<TileDrawItem> t_batch;

} // namespace

DrawRowLevel::DrawRowLevel(GameControl2D* view, std::int32_t level)
    : m_view(view), m_ground(view), m_walls(view), m_sprites(view), m_level(level)
{
}

void DrawRowLevel::Draw(const RectI& clip)
{
    m_ground.Draw(clip);
    m_walls.Draw(clip);
    if (!m_view->IsStatic())
        m_sprites.Draw();
}

void DrawRowLevel::DrawLighting()
{
    m_ground.DrawLighting();
    m_walls.DrawLighting();
    m_sprites.DrawLighting();
}

// The hit is passed on from ground to walls to sprites, each seeing what the earlier ones found.
// Ground is still tested beneath a sprite hit on a level other than the view's; walls are skipped
// once any sprite is hit.
void DrawRowLevel::HitTest(const RectI& rect, DrawHit& hit) const
{
    const std::int32_t viewLevel = m_view->GetViewLevel();
    const bool tileOrNothing = !hit.found || hit.drawable == nullptr;
    if (tileOrNothing || hit.drawable->GetCell().z != viewLevel)
        m_ground.HitTest(rect, hit, m_level == viewLevel);
    // Asked afresh instead of reusing tileOrNothing, because the ground test may have changed the
    // hit.
    if (!hit.found || hit.drawable == nullptr)
        m_walls.HitTest(rect, hit, false);
    if (!m_view->IsStatic())
        m_sprites.HitTest(rect, hit);
}

// Only ground and walls take the animation set, since only their items are recorded in it.
void DrawRowLevel::Trim(std::int32_t first, std::int32_t last, AnimationSet& animations)
{
    m_ground.Trim(first, last, animations);
    m_walls.Trim(first, last, animations);
    m_sprites.Trim(first, last);
}

void DrawRowLevel::Trace()
{
    m_ground.Trace();
    m_walls.Trace();
    m_sprites.Trace();
}

DrawRow::DrawRow(GameControl2D* view, std::int32_t key) : m_view(view), m_key(key) {}

// Yields an inclusive range. A column is centred on its x position, hence the added half width.
// With a width of 64, no row offset, no preload and a view from 0 to 640, first is 32 / 64 = 0 and
// last is 671 / 64 = 10, whose cell spans 608 to 671.
void DrawRow::ComputeColumnRange(const GameControl2D& view, std::int32_t key, std::int32_t& first,
                                 std::int32_t& last)
{
    const RectF range = view.GetViewRectangle();
    const std::int32_t width = view.GetTileWidth();
    const float half = static_cast<float>(width / 2);
    const float offset = static_cast<float>(view.GetRowOffset(key));
    first = FloorDiv(static_cast<std::int32_t>(std::trunc(range.left - static_cast<float>(view.GetPreloadLeft()) -
                                                          offset + half)),
                     width);
    last = FloorDiv(static_cast<std::int32_t>(std::trunc(static_cast<float>(view.GetPreloadRight()) + range.right -
                                                         offset - 1.0f + half)),
                    width);
}

void DrawRow::Update()
{
    std::int32_t first = 0;
    std::int32_t last = 0;
    ComputeColumnRange(*m_view, m_key, first, last);
    if (last < first)
    {
        Clear();
        return;
    }
    // An unchanged range costs nothing here; changed tiles reach the row through RebuildCell
    // instead.
    if (!IsEmpty() && first == m_first && last == m_last)
        return;
    TrimColumns(first, last);
    ExtendColumns(first, last);
}

void DrawRow::Clear()
{
    // 0 to -1 is the empty range: RebuildCell then rejects every column and RebuildColumns visits
    // none.
    m_first = 0;
    m_last = -1;
    while (!m_levels.empty())
    {
        m_levels.back().GetSprites().Clear();
        m_levels.pop_back();
    }
    // Nothing uses the animated pieces any more.
    m_animations.clear();
}

void DrawRow::TrimEmptyLevels()
{
    // Only levels at the top are dropped. An empty one below a filled one must stay, because a
    // level's index is its number.
    while (!m_levels.empty() && m_levels.back().IsEmpty())
        m_levels.pop_back();
    // The row keeps its columns even when none holds anything: cells without art stay built,
    // so that a tile placed there later is rebuilt into the row at once.
    if (m_levels.empty())
        m_animations.clear();
}

DrawRowLevel* DrawRow::GetLevel(std::int32_t level, bool grow)
{
    if (level < 0)
        return nullptr;
    const std::size_t index = static_cast<std::size_t>(level);
    // Missing levels below the wanted one are added too, each numbered by its place in the stack.
    if (grow)
        while (m_levels.size() <= index)
            m_levels.emplace_back(m_view, static_cast<std::int32_t>(m_levels.size()));
    return index < m_levels.size() ? &m_levels[index] : nullptr;
}

void DrawRow::BuildCell(std::int32_t column, bool withoutSprites)
{
    const PointI tile = m_view->CellToTile(m_key, column);
    SpriteSpace* space = m_view->GetSpace();
    if (space)
    {
        space->GetTileMap();
        // Done before GetSpritesAt below, so that the map's own sprites can be among those it
        // collects.
        space->EnsureMapSprites(tile.x, tile.y);
    }
    PointI drawPosition{m_view->GetRowOffset(m_key) + column * m_view->GetTileWidth(),
                        m_view->GetRowHeight() * m_key};
    // Valid until the next preparation, which nothing below starts.
    const std::vector<CellArt*>& arts = m_view->PrepareCellArt(tile.x, tile.y);
    std::vector<TrackedSprite>& sprites = t_cellSprites;
    // The buffer still holds the previous cell's sprites. When withoutSprites is set it stays
    // empty, and Emit adds none.
    sprites.clear();
    if (!withoutSprites)
        m_view->GetSpritesAt(tile.x, tile.y, sprites);
    for (std::size_t index = 0; index < arts.size(); ++index)
    {
        const std::int32_t z = static_cast<std::int32_t>(index);
        DrawRowLevel* level = GetLevel(z, true);
        Emit(arts[index], *level, column, TilePosition{tile.x, tile.y, z}, drawPosition, sprites);
        // Each level is drawn one z offset higher: with an offset of 24, level 2 lies 48 pixels
        // above level 0.
        drawPosition.y -= m_view->GetZOffset();
    }
}

// Ground and walls are inserted only where the level lacks the column, so a caller that wants them
// replaced must remove them first. The sprites have no such check, which is why rebuilding passes
// none.
void DrawRow::Emit(CellArt* art, DrawRowLevel& level, std::int32_t column, const TilePosition& cell,
                   const PointI& drawPosition, const std::vector<TrackedSprite>& sprites)
{
    const std::int32_t rowHeight = m_view->GetRowHeight();
    const std::int32_t key = GameControl2D::DepthKey(cell.x, cell.y, cell.z);
    std::vector<TileDrawItem>& batch = t_batch;
    batch.clear();
    // Centres the piece on the draw position and stands it on the row's bottom edge. With a row
    // height of 32, a 64 by 96 piece at (100, 200) starts at (68, 136) and ends at y 232. If
    // slanted, its rectangle grows right by 1 + 156 = 157 pixels to cover the lean.
    auto place = [&](TileDrawItem& item) {
        const std::int32_t width = item.piece.source.Width();
        const std::int32_t height = item.piece.source.Height();
        item.position = PointI{drawPosition.x - width / 2, drawPosition.y + rowHeight - height};
        const std::int32_t slant =
            item.slanted ? 1 - static_cast<std::int32_t>(std::trunc(static_cast<double>(height) * kSlantPerPixel)) : 0;
        item.rect = RectI{item.position.x, item.position.x + width + slant, item.position.y, item.position.y + height};
        if (item.animation)
            m_animations.insert(AnimationRef{item.animation, cell.x, cell.y, cell.z});
        batch.push_back(item);
    };
    if (!level.GetGround().Contains(column))
    {
        for (std::int32_t index = 0; index < art->GetGroundCount(); ++index)
        {
            TileDrawItem item;
            item.column = column;
            item.cell = cell;
            item.pickable = true;
            item.key = key;
            item.piece = art->GetGroundPiece(index);
            item.animation = art->GetGroundAnimation(index);
            place(item);
        }
        level.GetGround().Insert(column, batch);
    }
    // The list covers all levels of the tile, so each call picks out the sprites of its own level.
    for (const TrackedSprite& sprite : sprites)
        if (sprite.tile.z == cell.z)
            level.GetSprites().Add(sprite.sprite, sprite.tile, sprite.offset);
    if (!level.GetWalls().Contains(column))
    {
        // The buffer may still hold the ground pieces placed above.
        batch.clear();
        for (std::int32_t index = 0; index < art->GetWallCount(); ++index)
        {
            TileDrawItem item;
            item.column = column;
            item.cell = cell;
            // Unlike ground, a wall piece can be picked only if it is a stair.
            item.pickable = art->IsWallStair(index);
            item.key = key + kWallKind;
            item.piece = art->GetWallPiece(index);
            item.animation = art->GetWallAnimation(index);
            item.slanted = true;
            place(item);
        }
        level.GetWalls().Insert(column, batch);
    }
}

void DrawRow::RebuildCell(std::int32_t column)
{
    if (column < m_first || column > m_last)
        return;
    // The column is removed from every level before building, since Emit would otherwise keep the
    // old pieces. Sprites are left in place, so the cell is built without them.
    for (DrawRowLevel& level : m_levels)
    {
        level.GetGround().RemoveColumn(column, m_animations);
        level.GetGround().RecomputeBounds();
        level.GetWalls().RemoveColumn(column, m_animations);
        level.GetWalls().RecomputeBounds();
    }
    BuildCell(column, true);
}

// Pieces that a level still holds are kept by Emit, so this fills in the missing ones and leaves
// sprites alone.
void DrawRow::RebuildColumns()
{
    for (std::int32_t column = m_first; column <= m_last; ++column)
        BuildCell(column, true);
}

void DrawRow::TrimColumns(std::int32_t first, std::int32_t last)
{
    // If the ranges do not overlap, the bounds cross: 0 to 10 trimmed to 20 to 30 gives 20 to 10,
    // an empty row that ExtendColumns starts anew.
    m_first = std::max(m_first, first);
    m_last = std::min(m_last, last);
    for (DrawRowLevel& level : m_levels)
        level.Trim(first, last, m_animations);
    TrimEmptyLevels();
}

void DrawRow::ExtendColumns(std::int32_t first, std::int32_t last)
{
    if (!m_view->GetSpace())
        return;
    // An empty row starts in the middle and grows outwards: for 0 to 10 it builds 5, then 4 down
    // to 0, then 6 up to 10.
    if (IsEmpty())
    {
        const std::int32_t middle = (first + last) / 2;
        BuildCell(middle, false);
        m_first = middle;
        m_last = middle;
    }
    while (first < m_first)
    {
        BuildCell(m_first - 1, false);
        // Moved only after the cell is built, so the range never counts an unbuilt column.
        --m_first;
    }
    while (m_last < last)
    {
        BuildCell(m_last + 1, false);
        ++m_last;
    }
}

void DrawRow::Refresh(float timeStep)
{
    for (const AnimationRef& ref : m_animations)
    {
        // Update requires the flag, but the row makes no use of its result.
        bool changed = false;
        ref.animation->Update(changed, timeStep);
    }
    for (DrawRowLevel& level : m_levels)
    {
        level.GetGround().Animate(timeStep);
        level.GetWalls().Animate(timeStep);
    }
}

void DrawRow::Trace()
{
    // The set's animations are reported separately from what the levels trace themselves.
    for (const AnimationRef& ref : m_animations)
        GC::AddRoot(ref.animation);
    for (DrawRowLevel& level : m_levels)
        level.Trace();
}

} // namespace Corvanth
