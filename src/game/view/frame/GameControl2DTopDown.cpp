/*
 * Projects the map as an upright grid in which a draw row is map y and a column is map x, so cell
 * and tile conversions merely swap the pair. Height z only lifts a point up the screen.
 * GetPlacement refines the tiled base's result along y alone, since x has no influence on the draw
 * row.
 */
#include "GameControl2DTopDown.h"

#include "gui/GuiManager.h"

namespace Corvanth
{

GameControl2DTopDown::GameControl2DTopDown(Element* container, SpriteManager* spriteManager,
                                           StorageObject* rendererSettings)
    : GameControl2DTiled(container, spriteManager, rendererSettings)
{
    FinishConstruction(container, 0);
}

std::int32_t GameControl2DTopDown::GetRowOffset(std::int32_t) const
{
    return 0;
}

PointI GameControl2DTopDown::CellToTile(std::int32_t row, std::int32_t column) const
{
    return PointI{column, row};
}

DrawCell GameControl2DTopDown::TileToCell(std::int32_t x, std::int32_t y) const
{
    return DrawCell{y, x};
}

PointF GameControl2DTopDown::WorldToScreen(float x, float y, float z) const
{
    const double width = static_cast<float>(GetTileWidth());
    const double height = static_cast<float>(GetTileHeight());
    const double rise = static_cast<float>(GetZOffset());
    float sx = static_cast<float>(width * x);
    // With a tile height of 32 and a Z Offset of 96, y = 5 and z = 1 give 160 - 96 = 64, the same
    // pixel row as y = 2 on the ground.
    float sy = static_cast<float>(height * y - rise * z);
    GetGuiManager()->GetDpiScale().SnapPoint(sx, sy);
    return PointF{sx, sy};
}

PointF GameControl2DTopDown::ScreenToWorld(const PointF& screen) const
{
    // Height cannot be recovered from a pixel, so the result is the position at z = 0.
    return PointF{static_cast<float>(screen.x / static_cast<double>(static_cast<float>(GetTileWidth()))),
                  static_cast<float>(screen.y / static_cast<double>(static_cast<float>(GetTileHeight())))};
}

std::pair<std::int32_t, std::int32_t> GameControl2DTopDown::TransformDirection(std::int32_t dx, std::int32_t dy) const
{
    return {dx, dy};
}

Quaternion GameControl2DTopDown::GetOrientation() const
{
    return Quaternion{1.0f, 0.0f, 0.0f, 0.0f};
}

void GameControl2DTopDown::GetPlacement(Sprite* sprite, TilePosition& tile, Vector3f& offset) const
{
    GameControl2DTiled::GetPlacement(sprite, tile, offset);
    // NaN fails the comparison and returns too. Large negative offsets need no test, as the loop
    // only runs for positive ones.
    if (!(offset.y < kMaxFiledOffset))
        return;
    // An offset of 0.25 in row 3 becomes -0.75 in row 4: the same point, filed one row further
    // down.
    while (offset.y >= kFilingStep)
    {
        offset.y -= 1.0f;
        ++tile.y;
    }
}

} // namespace Corvanth
