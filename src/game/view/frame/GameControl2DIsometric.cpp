/*
 * Lays tiles out as diamonds: a draw row holds the tiles with equal x + y, and odd rows sit half a
 * tile to the side. CellToTile and TileToCell undo each other exactly, and WorldToScreen applies
 * the same geometry to positions between tiles. GetPlacement takes the tiled base's answer and
 * changes only which tile a sprite is filed under, so tile plus offset stays the same point.
 */
#include "GameControl2DIsometric.h"

#include "gui/GuiManager.h"

#include <cmath>

namespace Corvanth
{
namespace
{

// About pi/8: a unit quaternion holds the cosine and sine of half its angle, so GetOrientation
// turns by 45 degrees.
constexpr double kEighthTurn = 0.39269909262657166;

} // namespace

GameControl2DIsometric::GameControl2DIsometric(Element* container, SpriteManager* spriteManager,
                                               StorageObject* rendererSettings)
    : GameControl2DTiled(container, spriteManager, rendererSettings)
{
    FinishConstruction(container, 1);
}

std::int32_t GameControl2DIsometric::GetRowOffset(std::int32_t row) const
{
    return (row & 1) != 0 ? GetTileWidth() / 2 : 0;
}

PointI GameControl2DIsometric::CellToTile(std::int32_t row, std::int32_t column) const
{
    // This is x - y. It has the parity of row, so both halvings below are exact, for negative rows
    // too: row 3, column 1 gives 3 and tile (3, 0).
    const std::int32_t b = 2 * column + (row & 1);
    return PointI{(row + b) / 2, (row - b) / 2};
}

DrawCell GameControl2DIsometric::TileToCell(std::int32_t x, std::int32_t y) const
{
    const std::int32_t row = x + y;
    return DrawCell{row, (x - y - (row & 1)) / 2};
}

PointF GameControl2DIsometric::WorldToScreen(float x, float y, float z) const
{
    const double halfWidth = static_cast<float>(GetTileWidth() / 2);
    const double halfHeight = static_cast<float>(GetTileHeight() / 2);
    const double rise = static_cast<float>(GetZOffset());
    float sx = static_cast<float>((static_cast<double>(x) - y) * halfWidth);
    float sy = static_cast<float>((static_cast<double>(x) + y) * halfHeight - rise * z);
    GetGuiManager()->GetDpiScale().SnapPoint(sx, sy);
    return PointF{sx, sy};
}

PointF GameControl2DIsometric::ScreenToWorld(const PointF& screen) const
{
    // Solves for the ground plane, z = 0; a raised point comes back as the ground position drawn
    // at the same pixel.
    const double u = screen.y / static_cast<double>(static_cast<float>(GetTileHeight() / 2));
    const double v = screen.x / static_cast<double>(static_cast<float>(GetTileWidth() / 2));
    return PointF{static_cast<float>((u + v) * 0.5), static_cast<float>((u - v) * 0.5)};
}

std::pair<std::int32_t, std::int32_t> GameControl2DIsometric::TransformDirection(std::int32_t dx,
                                                                                 std::int32_t dy) const
{
    std::int32_t a = dx + dy;
    std::int32_t b = dy - dx;
    // A diagonal screen step (1, 1) becomes (2, 0) and is halved to (1, 0); a straight step (1, 0)
    // stays (1, -1).
    if (a * a + b * b >= 4)
    {
        a /= 2;
        b /= 2;
    }
    return {a, b};
}

Quaternion GameControl2DIsometric::GetOrientation() const
{
    return Quaternion{static_cast<float>(std::cos(kEighthTurn)), 0.0f, static_cast<float>(std::sin(kEighthTurn)),
                      0.0f};
}

void GameControl2DIsometric::GetPlacement(Sprite* sprite, TilePosition& tile, Vector3f& offset) const
{
    GameControl2DTiled::GetPlacement(sprite, tile, offset);
    // Written as a negated test so that NaN, which fails every comparison, also leaves here.
    if (!(std::fabs(offset.x) < kMaxFiledOffset && std::fabs(offset.y) < kMaxFiledOffset))
        return;
    if (static_cast<double>(offset.x) + offset.y >= static_cast<double>(0.0005f))
    {
        while (offset.x >= kFilingStep)
        {
            offset.x -= 1.0f;
            ++tile.x;
        }
        while (offset.y >= kFilingStep)
        {
            offset.y -= 1.0f;
            ++tile.y;
        }
    }
    else if (offset.x >= kFilingStep && offset.y <= -kFilingStep)
    {
        // Sideways movement keeps x + y, so the draw row stays and only the column changes: tile
        // (4, 7) with offset (0.3, -0.3) becomes tile (5, 6) with (-0.7, 0.7).
        offset.x -= 1.0f;
        ++tile.x;
        offset.y += 1.0f;
        --tile.y;
    }
}

} // namespace Corvanth
