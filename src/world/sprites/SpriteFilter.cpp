#include "SpriteFilter.h"

#include "SpriteListing.h"
#include "world/GameContracts.h"

namespace Corvanth
{

bool AliveCreatureFilter::Matches(Sprite* sprite) const
{
    const auto* creature = dynamic_cast<const Creature*>(sprite);
    return creature == nullptr || !creature->IsDead();
}

bool SpaceIdFilter::Matches(Sprite* sprite) const
{
    SpriteLocation* space = sprite->GetSpace();
    std::int32_t id = -1;
    if (space == nullptr || !space->GetTileMapId(id) || id == -1)
        return m_fallback;
    return id == m_mapId;
}

bool SpaceKindFilter::Matches(Sprite* sprite) const
{
    SpriteLocation* space = sprite->GetSpace();
    if (space == nullptr)
        return m_value == 0;
    return (space->GetSpriteListing() != nullptr ? 1 : 0) == m_value;
}

} // namespace Corvanth
