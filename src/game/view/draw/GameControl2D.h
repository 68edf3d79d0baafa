#pragma once
// The two-dimensional game view: shows one sprite space around a centre position, drawn row by
// row by a tile renderer that supplies the geometry (the thirteen renderer operations). Only the
// renderer classes are made. Collectable; main thread.

#include "game/view/frame/GameControlBase.h"
#include "platform/math/PointF.h"
#include "platform/math/PointI.h"
#include "platform/math/RectF.h"

#include <cstdint>
#include <utility>

namespace Corvanth
{

class CeilingVisibilityGrid;

// A draw cell: rows are drawn top to bottom, columns left to right within a row.
struct DrawCell
{
    std::int32_t row = 0;
    std::int32_t column = 0;

    bool operator==(const DrawCell&) const = default;
};

class GameControl2D : public GameControlBase
{
public:
    // ---- GameControlBase ----
    bool IsInputEnabled() const override { return m_inputEnabled; }
    void SetInputEnabled(bool enabled) override;
    GCObject* GetHoverTarget() const override { return nullptr; }
    RectF GetViewRectangle() const override { return m_viewRectangle; }
    // Nothing happens for the same space and position on the same level.
    void SetView(SpriteSpace* space, const Vector3f& position) override;

    // ---- GameView ----
    Vector3f GetViewPosition() const override { return m_centre; }
    std::int32_t GetViewLevel() const override { return m_level; }
    SpriteSpace* GetSpace() const override { return m_space; }

    // ---- AudioListener: the listener stands at the centre. ----
    Vector3f GetPosition() const override { return m_centre; }

    // ---- The renderer operations ----
    // Pixels by which a draw row is shifted to the right.
    virtual std::int32_t GetRowOffset(std::int32_t row) const = 0;
    virtual std::int32_t GetTileWidth() const = 0;
    // Pixels between two draw rows.
    virtual std::int32_t GetRowHeight() const = 0;
    virtual std::int32_t GetTileHeight() const = 0;
    // Pixels one storey rises on screen.
    virtual std::int32_t GetZOffset() const = 0;
    virtual std::int32_t GetPreloadTop() const = 0;
    virtual std::int32_t GetPreloadBottom() const = 0;
    virtual std::int32_t GetPreloadLeft() const = 0;
    virtual std::int32_t GetPreloadRight() const = 0;
    virtual PointI CellToTile(std::int32_t row, std::int32_t column) const = 0;
    virtual DrawCell TileToCell(std::int32_t x, std::int32_t y) const = 0;
    // Snapped to device pixels.
    virtual PointF WorldToScreen(float x, float y, float z) const = 0;
    // On the ground plane (z = 0); not snapped.
    virtual PointF ScreenToWorld(const PointF& screen) const = 0;

    const TilePosition& GetCentreCell() const { return m_centreCell; }
    bool IsCeilingUpdateRequested() const { return m_ceilingUpdateRequested; }
    CeilingVisibilityGrid* GetVisibilityGrid() const { return m_visibilityGrid; }

    void Trace() override;
    std::size_t GetSize() const override { return sizeof(GameControl2D); }

protected:
    GameControl2D(GuiManager* manager, SpriteManager* spriteManager, StorageObject* rendererSettings);
    ~GameControl2D() override = default;

    // x0, x1, y0, y1 of a view of that size around the centre's projection, snapped to device pixels.
    RectF ComputeViewRectangle(float width, float height) const;

private:
    bool m_inputEnabled = true;
    bool m_ceilingUpdateRequested = false;
    Vector3f m_centre;
    TilePosition m_centreCell;
    std::int32_t m_level = 0;
    SpriteSpace* m_space = nullptr;
    RectF m_viewRectangle{0.0f, 0.0f, 0.0f, 0.0f};
    CeilingVisibilityGrid* m_visibilityGrid;
};

} // namespace Corvanth
