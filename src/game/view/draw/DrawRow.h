#pragma once
// One screen row of the two-dimensional view's cache: per map level, the ground pieces, the
// wall and object pieces and the sprites of the columns it holds, placed on screen and sorted
// for drawing; and the animated pieces its items use. DrawRowLevel is one level of it. Plain
// values inside the row list; main thread.

#include "SpriteEntryList.h"
#include "TileItemList.h"
#include "core/GCObject.h"

#include <cstdint>
#include <vector>

namespace Corvanth
{

class CellArt;
class GameControl2D;
struct TrackedSprite;

class DrawRowLevel final : public Traceable
{
public:
    DrawRowLevel(GameControl2D* view, std::int32_t level);

    // Ground, walls, then (unless the view is a map preview) sprites.
    void Draw(const RectI& clip);
    void DrawLighting();
    // Ground is tried while nothing, a tile, or a sprite off the view's level has been found, and
    // records the floor on the view's level; walls while nothing or a tile has been found.
    void HitTest(const RectI& rect, DrawHit& hit) const;
    void Trim(std::int32_t first, std::int32_t last, AnimationSet& animations);
    bool IsEmpty() const { return m_ground.IsEmpty() && m_walls.IsEmpty() && m_sprites.IsEmpty(); }

    std::int32_t GetLevel() const { return m_level; }
    TileItemList& GetGround() { return m_ground; }
    TileItemList& GetWalls() { return m_walls; }
    SpriteEntryList& GetSprites() { return m_sprites; }
    const TileItemList& GetGround() const { return m_ground; }
    const TileItemList& GetWalls() const { return m_walls; }
    const SpriteEntryList& GetSprites() const { return m_sprites; }

    void Trace() override;

private:
    GameControl2D* m_view;
    TileItemList m_ground;
    TileItemList m_walls;
    SpriteEntryList m_sprites;
    std::int32_t m_level;
};

class DrawRow final : public Traceable
{
public:
    DrawRow(GameControl2D* view, std::int32_t key);

    // The columns the view's range (with its margins) covers in the row with that key.
    static void ComputeColumnRange(const GameControl2D& view, std::int32_t key, std::int32_t& first,
                                   std::int32_t& last);

    // Trims and extends the row to its column range.
    void Update();
    // Holds no columns afterwards; the sprites' drawables are detached.
    void Clear();
    // Drops empty levels from the top; the row keeps its column range.
    void TrimEmptyLevels();
    // Null for a negative level, and for a missing one unless grow.
    DrawRowLevel* GetLevel(std::int32_t level, bool grow);

    // Everything of one screen cell, level by level, from the view's tile art and (unless
    // withoutSprites) its tracked sprites; lists that already hold the column keep it.
    void BuildCell(std::int32_t column, bool withoutSprites);
    // The cell's pieces built anew; its sprites stay.
    void RebuildCell(std::int32_t column);
    // Adds what is missing in every column; removes nothing.
    void RebuildColumns();
    void TrimColumns(std::int32_t first, std::int32_t last);
    // From the middle outwards, left side first; nothing while the view shows no space.
    void ExtendColumns(std::int32_t first, std::int32_t last);
    // Updates the animated pieces, then advances the animated items.
    void Refresh(float timeStep);

    std::int32_t GetKey() const { return m_key; }
    std::int32_t GetFirstColumn() const { return m_first; }
    std::int32_t GetLastColumn() const { return m_last; }
    bool IsEmpty() const { return m_last < m_first; }
    const std::vector<DrawRowLevel>& GetLevels() const { return m_levels; }
    std::vector<DrawRowLevel>& GetLevels() { return m_levels; }
    const AnimationSet& GetAnimations() const { return m_animations; }

    void Trace() override;

private:
    void Emit(CellArt* art, DrawRowLevel& level, std::int32_t column, const TilePosition& cell,
              const PointI& drawPosition, const std::vector<TrackedSprite>& sprites);

    GameControl2D* m_view;
    AnimationSet m_animations;
    std::int32_t m_first = 0;
    std::int32_t m_last = -1;
    std::int32_t m_key;
    std::vector<DrawRowLevel> m_levels;
};

} // namespace Corvanth
