/*
 * Passes the weather's calls on to the sprite space set last; with no space set, the sounds are
 * dropped and the bounds query fails.
 */
#include "SessionSpace.h"

#include "world/spaces/SpriteSpace.h"

#include <string>

namespace Corvanth
{

bool SessionSpace::GetTileBounds(std::int32_t& left, std::int32_t& top, std::int32_t& right,
                                 std::int32_t& bottom) const
{
    // A missing space and a space without a tile map both end in false, with the four outputs left
    // as the caller had them.
    const TileMap* tileMap = m_space != nullptr ? static_cast<const SpriteSpace*>(m_space)->GetTileMap() : nullptr;
    if (tileMap == nullptr)
        return false;
    const TileRectangle bounds = tileMap->GetBounds();
    left = bounds.left;
    top = bounds.top;
    right = bounds.right;
    bottom = bounds.bottom;
    return true;
}

void SessionSpace::PlaySoundAt(float x, float y, float z, float delay, std::string_view sound)
{
    if (m_space == nullptr)
        return;
    PositionedSoundEventArgs args(std::string(sound), delay, Vector3f{x, y, z});
    m_space->OnSoundAt(args);
}

void SessionSpace::PlayNamedSoundAt(std::string_view name)
{
    if (m_space != nullptr)
        m_space->PlayNamedSound(std::string(name));
}

} // namespace Corvanth
