#pragma once
// The ground pieces, or the wall and object pieces, of one level of one draw row, sorted by
// screen column (the pieces of one cell adjacent, in the order the cell's art gave them), with
// the union of their screen rectangles so that a whole list is skipped when it lies outside the
// clip or the pick rectangle. A plain value inside its row level; main thread.

#include "core/GCObject.h"
#include "game/view/art/TilePiece.h"
#include "platform/math/PointI.h"
#include "platform/math/RectI.h"
#include "world/spaces/TilePosition.h"

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace Corvanth
{

class GameControl2D;
class TileAnimation;
struct DrawHit;

// An animated piece that a row's item uses, at its cell and level.
struct AnimationRef
{
    TileAnimation* animation = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t level = 0;

    // By x, y, level, then the animation object.
    bool operator<(const AnimationRef& other) const;
};
using AnimationSet = std::set<AnimationRef>;

struct TileDrawItem
{
    std::int32_t column = 0;
    TilePosition cell;
    // Ground pieces, and walls whose art is a stair; only these take part in picking.
    bool pickable = false;
    std::int32_t key = 0;
    // Top-left on screen.
    PointI position;
    TilePiece piece;
    // Set only for pieces whose art changes state.
    TileAnimation* animation = nullptr;
    // Wall pieces are widened by the slant of their height.
    RectI rect;
    bool slanted = false;
};

class TileItemList : public Traceable
{
public:
    explicit TileItemList(GameControl2D* view) : m_view(view) {}

    // Searched from the front, stopping at the first larger column.
    bool Contains(std::int32_t column) const;
    // The batch, in its own order, before the first item of a column at least column; the
    // bounds grow by the batch's rectangles.
    void Insert(std::int32_t column, const std::vector<TileDrawItem>& items);
    // Each removed item's animation leaves the row's set.
    void RemoveColumn(std::int32_t column, AnimationSet& animations);
    // Drops the items left of first from the front and right of last from the back.
    void Trim(std::int32_t first, std::int32_t last, AnimationSet& animations);
    void RecomputeBounds();

    // Nothing when the bounds miss clip; pieces of cells hidden under a ceiling, and pieces
    // wholly outside clip, are skipped.
    void Draw(const RectI& clip);
    void DrawLighting();
    // The last hit item in list order wins; with recordFloor the hit is also the floor cell.
    void HitTest(const RectI& rect, DrawHit& hit, bool recordFloor) const;
    // Advances the players and renderers of the animated pieces.
    void Animate(float timeStep);

    bool IsEmpty() const { return m_items.empty(); }
    const std::deque<TileDrawItem>& GetItems() const { return m_items; }
    // Empty lists have (0, 0, 0, 0).
    const RectI& GetBounds() const { return m_bounds; }

    void Trace() override;

private:
    void Forget(const TileDrawItem& item, AnimationSet& animations) const;

    GameControl2D* m_view;
    std::deque<TileDrawItem> m_items;
    RectI m_bounds{0, 0, 0, 0};
};

} // namespace Corvanth
