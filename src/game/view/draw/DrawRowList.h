#pragma once
// The two-dimensional view's cache of everything to draw in and around the visible area, in
// screen rows: rows are added and dropped at the ends when the range moves (on a resync),
// single cells are rebuilt when their tiles change, and sprite entries follow the view's sprite
// tracker. Drawing, lighting and picking only walk these lists. A plain value inside the view;
// main thread.

#include "DrawHit.h"
#include "DrawRow.h"
#include "core/GCObject.h"
#include "core/Vector3f.h"

#include <cstdint>
#include <deque>

namespace Corvanth
{

class GameControl2D;
class Sprite;
class SpriteDrawable;

class DrawRowList : public Traceable
{
public:
    explicit DrawRowList(GameControl2D* view) : m_view(view) {}

    // Computes the row range; on a resync adds and drops rows at the ends; then updates every
    // row's columns.
    void UpdateRows();
    // The rows top to bottom; in a row, the visible levels bottom to top.
    void Draw();
    // Every level of every row, visible or not.
    void DrawLighting();
    void Clear();
    // Adds what is missing to every cell, then resyncs.
    void RebuildAll();
    void Refresh(float timeStep);
    DrawRow* FindRow(std::int32_t key);
    // The topmost pickable thing under rect (client coordinates).
    void HitTest(const RectI& rect, DrawHit& hit) const;
    void RebuildCell(std::int32_t rowKey, std::int32_t column);

    // The view's sprite tracker notifications.
    void AddSprite(Sprite* sprite, const TilePosition& cell, const Vector3f& offset);
    void RemoveSprite(Sprite* sprite, const TilePosition& cell, bool mayLinger);
    void MoveSprite(Sprite* sprite, const TilePosition& oldCell, const TilePosition& newCell, const Vector3f& offset);
    // A drawable that lingered has finished.
    void RemoveDrawable(SpriteDrawable* drawable);

    bool IsResyncRequested() const { return m_resync; }
    void RequestResync() { m_resync = true; }
    const std::deque<DrawRow>& GetRows() const { return m_rows; }

    void Trace() override;

private:
    // The level of the cell in its row when its column lies in the row's range, grown.
    DrawRowLevel* FindLevelForAdding(const TilePosition& cell);
    DrawRowLevel* FindExistingLevel(const TilePosition& cell, DrawRow** row);

    GameControl2D* m_view;
    bool m_resync = true;
    std::deque<DrawRow> m_rows;
};

} // namespace Corvanth
