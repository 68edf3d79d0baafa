/*
 * Ties a tile map to a sprite index built from its bounds, and hands both to the base class. Tile
 * changes of the map arrive through a subscription and are raised again as the space's own.
 * Searches for a sprite on a tile read only that tile's cell of the index.
 */
#include "GridSpace.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/sprites/Sprite.h"

#include <cstring>

namespace Corvanth
{

GridSpace::GridSpace(TileMap* tileMap) : m_tileMap(tileMap)
{
    if (!tileMap)
        ThrowNullPointerException("tileMap");
    tileMap->TileChanged.Subscribe<&GridSpace::OnMapTileChanged>(this);
    m_mapSprites = GC::New<TileMapSprites>(tileMap);
    SetFixedParts(m_tileMap, m_mapSprites);
}

Sprite* GridSpace::GetSingleObject() const
{
    const std::vector<Sprite*> sprites = m_mapSprites->GetAllSprites();
    // Only the earliest entry is looked at; further sprites may follow it.
    if (sprites.empty() || sprites.front()->GetTypeName() != "Object")
        return nullptr;
    return sprites.front();
}

Sprite* GridSpace::FindSpriteAt(SpriteSpace* space, const char* typeName, const TilePosition& tile,
                                const SpriteFilter& filter)
{
    if (!space)
        ThrowNullPointerException("space");
    if (!typeName)
        ThrowNullPointerException("typeName");
    const MapSprites* mapSprites = space->GetMapSprites();
    if (!mapSprites)
        return nullptr;
    const std::string_view name(typeName);
    // A cell mixes all levels, so the tile comparison picks the right one: a sprite on (5, 5, 6)
    // is in the cell read for (5, 5, 7) but does not match.
    for (Sprite* sprite : mapSprites->GetCell(tile))
        if (sprite->GetTypeName() == name && sprite->GetCurrentTile() == tile && filter.Accepts(sprite))
            return sprite;
    return nullptr;
}

Sprite* GridSpace::FindSpriteAt(SpriteSpace* space, const char* typeName, const TilePosition& tile)
{
    return FindSpriteAt(space, typeName, tile, AnySpriteFilter());
}

void GridSpace::Trace()
{
    SpriteSpace::Trace();
    GC::AddRoot(m_mapSprites);
    GC::AddRoot(m_tileMap);
}

void GridSpace::OnMapTileChanged(SpaceEventArgs& args)
{
    OnTileChanged(args);
}

} // namespace Corvanth
