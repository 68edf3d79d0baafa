/*
 * Reads the map number of a sprite's space and compares it with the stored one.
 */
#include "OtherMapFilter.h"

#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteListing.h"

namespace Corvanth
{

bool OtherMapFilter::Matches(Sprite* sprite) const
{
    SpriteLocation* space = sprite->GetSpace();
    std::int32_t id = -1;
    // The null test must come first.
    return space != nullptr && space->GetTileMapId(id) && id != -1 && id != m_map;
}

} // namespace Corvanth
