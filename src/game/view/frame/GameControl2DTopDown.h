#pragma once
// The renderer class "Top Down 2D": the map as a plain grid seen from above, one draw row per
// map row. Collectable; main thread.

#include "GameControl2DTiled.h"

namespace Corvanth
{

class GameControl2DTopDown : public GameControl2DTiled
{
public:
    // Reads the metrics, attaches the view to the container and configures its ceiling grid.
    GameControl2DTopDown(Element* container, SpriteManager* spriteManager, StorageObject* rendererSettings);

    std::int32_t GetRowOffset(std::int32_t row) const override;
    std::int32_t GetTileWidth() const override { return GetTileWidthField(); }
    std::int32_t GetRowHeight() const override { return GetTileHeight(); }
    PointI CellToTile(std::int32_t row, std::int32_t column) const override;
    DrawCell TileToCell(std::int32_t x, std::int32_t y) const override;
    PointF WorldToScreen(float x, float y, float z) const override;
    PointF ScreenToWorld(const PointF& screen) const override;
    std::pair<std::int32_t, std::int32_t> TransformDirection(std::int32_t dx, std::int32_t dy) const override;
    Quaternion GetOrientation() const override;

    std::size_t GetSize() const override { return sizeof(GameControl2DTopDown); }

protected:
    ~GameControl2DTopDown() override = default;

    // A sprite that has stepped down by a thousandth of a tile is filed under the row it now
    // stands in.
    void GetPlacement(Sprite* sprite, TilePosition& tile, Vector3f& offset) const override;
};

} // namespace Corvanth
