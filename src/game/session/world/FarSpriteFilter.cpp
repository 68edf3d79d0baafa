/*
 * Matches sprites that share the player's space but lie far from the player's tile, sparing
 * projectiles, particle systems and sprites with the keep flag; without a player nothing matches.
 */
#include "FarSpriteFilter.h"

#include "world/particles/ParticleSystem.h"
#include "world/sprites/Sprite.h"

#include <cstdlib>

namespace Corvanth
{

bool FarSpriteFilter::Matches(Sprite* sprite) const
{
    if (m_player == nullptr || sprite == m_player || sprite->GetSpace() != m_player->GetSpace())
        return false;
    if (sprite->HasFlags(kKeepFlag) || sprite->IsProjectile() ||
        dynamic_cast<ParticleSystem*>(sprite) != nullptr)
        return false;
    const std::string_view type = sprite->GetTypeName();
    if (type == "Player" || type == "Projectile")
        return false;
    const TilePosition& tile = sprite->GetCurrentTile();
    const TilePosition& player = m_player->GetCurrentTile();
    // Either axis alone suffices, and the bounds differ: 53 tiles off in x is kept, 53 in y
    // matches.
    return std::abs(tile.x - player.x) > 53 || std::abs(tile.y - player.y) >= 53;
}

} // namespace Corvanth
