/*
 * Keeps tile pieces in ascending column order and draws, lights, picks and animates them by
 * walking that one list. Insert and Trim maintain both the order and the union rectangle, which
 * Draw and HitTest check before looking at single items. Removing items also takes their
 * animations out of the caller's set, so list and set have to be passed together. Drawing,
 * lighting and picking ask the view whether an item's cell is hidden, while Animate runs for
 * hidden cells too.
 */
#include "TileItemList.h"

#include "DrawHit.h"
#include "GameControl2D.h"
#include "core/GC.h"
#include "game/view/art/TileAnimation.h"
#include "gui/Painter.h"
#include "media/animation/AnimationPlayer.h"
#include "media/animation/KeyframeTrack.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <tuple>

namespace Corvanth
{
namespace
{

// The argument order matters: a's right and bottom edges count as inside, b's do not. With a =
// 0..10 and b = 10..20 the columns meet, but with the two swapped they don't. A zero-size b inside
// a still meets it, so a single point can be picked.
bool Meets(const RectI& a, const RectI& b)
{
    return a.left < b.right && b.left <= a.right && a.top < b.bottom && b.top <= a.bottom;
}

// The union of the item rectangles; the first one replaces the bounds.
template <typename Items>
void Widen(RectI& bounds, bool any, const Items& items)
{
    for (const TileDrawItem& item : items)
    {
        // Merging with the zero rectangle of an empty list would drag the union to the origin: an
        // item at 500..564 would give 0..564.
        if (!any)
        {
            bounds = item.rect;
            any = true;
            continue;
        }
        bounds.left = std::min(bounds.left, item.rect.left);
        bounds.top = std::min(bounds.top, item.rect.top);
        bounds.right = std::max(bounds.right, item.rect.right);
        bounds.bottom = std::max(bounds.bottom, item.rect.bottom);
    }
}

} // namespace

// Items that share an animation at one cell and level compare equal, so the set holds a single
// entry for them.
bool AnimationRef::operator<(const AnimationRef& other) const
{
    return std::tie(x, y, level, animation) < std::tie(other.x, other.y, other.level, other.animation);
}

bool TileItemList::Contains(std::int32_t column) const
{
    for (const TileDrawItem& item : m_items)
    {
        if (item.column == column)
            return true;
        // The ascending order means that no later item can match.
        if (item.column > column)
            return false;
    }
    return false;
}

// The columns of the batch are not checked: its items must all carry the given column, or the
// early exits and end trimming elsewhere stop working.
void TileItemList::Insert(std::int32_t column, const std::vector<TileDrawItem>& items)
{
    // Adding only widens the union: no need to walk the whole list again.
    Widen(m_bounds, !m_items.empty(), items);
    if (m_items.empty() || m_items.front().column >= column)
    {
        m_items.insert(m_items.begin(), items.begin(), items.end());
        return;
    }
    if (m_items.back().column <= column)
    {
        m_items.insert(m_items.end(), items.begin(), items.end());
        return;
    }
    // Here front < column < back, so the search surely finds an item. For columns 1 and 3, a batch
    // for 2 goes before the 3.
    const auto at = std::find_if(m_items.begin(), m_items.end(),
                                 [column](const TileDrawItem& item) { return item.column >= column; });
    m_items.insert(at, items.begin(), items.end());
}

// When several items share one entry, the first call erases it and the later ones find nothing,
// which is harmless.
void TileItemList::Forget(const TileDrawItem& item, AnimationSet& animations) const
{
    if (item.animation)
        animations.erase(AnimationRef{item.animation, item.cell.x, item.cell.y, item.cell.z});
}

// The bounds are not shrunk here. They still cover what remains, so the early rejections stay
// correct, only less tight until RecomputeBounds or Trim runs.
void TileItemList::RemoveColumn(std::int32_t column, AnimationSet& animations)
{
    for (auto item = m_items.begin(); item != m_items.end();)
    {
        if (item->column > column)
            break;
        if (item->column != column)
        {
            ++item;
            continue;
        }
        Forget(*item, animations);
        // Erasing invalidates the iterator, so the walk goes on from the returned one; Forget has
        // to read the item before this.
        item = m_items.erase(item);
    }
}

void TileItemList::Trim(std::int32_t first, std::int32_t last, AnimationSet& animations)
{
    // Works from the ends because the list is sorted: columns 1, 2, 4, 7 trimmed to 2..5 leave 2
    // and 4. If first is greater than last, the list ends up empty.
    while (!m_items.empty() && m_items.front().column < first)
    {
        Forget(m_items.front(), animations);
        m_items.pop_front();
    }
    while (!m_items.empty() && m_items.back().column > last)
    {
        Forget(m_items.back(), animations);
        m_items.pop_back();
    }
    // A union can't be reduced by subtracting a rectangle, so it is built anew from the items that
    // are left.
    RecomputeBounds();
}

void TileItemList::RecomputeBounds()
{
    m_bounds = RectI{0, 0, 0, 0};
    Widen(m_bounds, false, m_items);
}

void TileItemList::Draw(const RectI& clip)
{
    if (!Meets(clip, m_bounds))
        return;
    Painter* painter = m_view->GetPainter();
    for (const TileDrawItem& item : m_items)
    {
        const TilePiece& piece = item.piece;
        if (m_view->IsCellHidden(item.cell.x, item.cell.y, item.cell.z))
            continue;
        // The renderer takes precedence over the image. This branch needs no painter and skips the
        // clip test for single pieces below.
        if (piece.renderer)
        {
            m_view->DrawAnimatedPiece(piece, item.position, item.key);
            continue;
        }
        if (!piece.image || !painter)
            continue;
        const RectI& source = piece.source;
        const RectF destination{static_cast<float>(item.position.x),
                                static_cast<float>(item.position.x + source.Width()),
                                static_cast<float>(item.position.y),
                                static_cast<float>(item.position.y + source.Height())};
        // A piece that only touches the clip, or misses it, would be clipped away whole.
        if (destination.left >= static_cast<float>(clip.right) || destination.right <= static_cast<float>(clip.left) ||
            destination.top >= static_cast<float>(clip.bottom) || destination.bottom <= static_cast<float>(clip.top))
            continue;
        painter->DrawImageClipped(piece.image, piece.blitter, destination, RectF::FromRectI(source),
                                  static_cast<std::uint32_t>(item.key));
    }
}

void TileItemList::DrawLighting()
{
    for (const TileDrawItem& item : m_items)
    {
        if (m_view->IsCellHidden(item.cell.x, item.cell.y, item.cell.z))
            continue;
        // The two lights are independent, so one piece can draw both. The second is centred across
        // the piece and 16 pixels above its bottom: a 64 x 128 source at (100, 200) gives (132,
        // 312).
        if (item.piece.renderer)
            m_view->DrawAnimatedPieceLight(item.piece, item.position);
        if (item.piece.lightRadius > 0.0f)
            m_view->DrawPieceLight(item.piece, PointF{static_cast<float>(item.position.x + (item.piece.source.Width() >> 1)),
                                                      static_cast<float>(item.position.y + item.piece.source.Height() - 16)});
    }
}

void TileItemList::HitTest(const RectI& rect, DrawHit& hit, bool recordFloor) const
{
    if (!Meets(m_bounds, rect))
        return;
    for (const TileDrawItem& item : m_items)
    {
        // The cheap flag and rectangle tests come first, so the hidden-cell query and the pixel
        // test run only for items that could be hit.
        if (!item.pickable || !Meets(item.rect, rect))
            continue;
        if (m_view->IsCellHidden(item.cell.x, item.cell.y, item.cell.z))
            continue;
        bool hitPiece = false;
        if (item.piece.renderer)
            hitPiece = m_view->HitTestAnimatedPiece(item.piece, item.position, rect);
        else if (item.piece.image && item.piece.blitter)
            hitPiece = PixelHitTest(item.piece.blitter, rect, item.piece.image, item.position, item.piece.source);
        if (!hitPiece)
            continue;
        // There is no early exit, so a later hit overwrites this one. Clearing the drawable drops
        // a sprite recorded by an earlier test, and without recordFloor the floor fields keep what
        // they held.
        hit.found = true;
        hit.cell = item.cell;
        hit.drawable = nullptr;
        if (recordFloor)
        {
            hit.floorFound = true;
            hit.floorCell = item.cell;
        }
    }
}

void TileItemList::Animate(float timeStep)
{
    for (const TileDrawItem& item : m_items)
    {
        if (!item.piece.renderer)
            continue;
        // The player moves first, so that the renderer's update comes after the new animation time
        // is set.
        if (item.piece.player)
            item.piece.player->Advance(timeStep);
        item.piece.renderer->Update(false);
    }
}

void TileItemList::Trace()
{
    for (TileDrawItem& item : m_items)
    {
        item.piece.Trace();
        GC::AddRoot(item.animation);
    }
}

} // namespace Corvanth
