/*
 * Joins a tile map and a sprite index into one space that answers questions about blocking, ground
 * height and fixed sprites. Sounds and tile changes go through virtual handlers before their
 * events are raised, so an override can act on them first or hold them back. Added tile maps feed
 * the same tile event from AddTileMap until OnUninitializeParts drops them. Most queries accept a
 * missing map or index and then do nothing or return false.
 */
#include "SpriteSpace.h"

#include "MapSprites.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteManager.h"

#include <algorithm>
#include <vector>

namespace Corvanth
{

void SpriteSpace::OnNamedSound(NamedSoundEventArgs& args)
{
    m_namedSound.Raise(this, args);
}

void SpriteSpace::OnSoundAt(PositionedSoundEventArgs& args)
{
    m_soundAt.Raise(this, args);
}

void SpriteSpace::OnTileChanged(SpaceEventArgs& args)
{
    m_tileChanged.Raise(this, args);
}

void SpriteSpace::PlayNamedSound(const std::string& name)
{
    // The arguments live on the stack for this one call, so a listener must not keep a reference
    // to them.
    NamedSoundEventArgs args(name);
    OnNamedSound(args);
}

void SpriteSpace::PlaySoundAt(const Vector3f& position, std::int32_t number, const std::string& name)
{
    PositionedSoundEventArgs args(name, static_cast<float>(number), position);
    OnSoundAt(args);
}

// Either the tile map or the index can block, and a missing one blocks nothing. Ignoring sprites
// skips only the index: a tile blocked by the map stays blocked.
bool SpriteSpace::IsBlockedVirtually(Sprite* sprite, TilePosition position, bool ignoreSprites)
{
    if (TileMap* tileMap = GetTileMap(); tileMap && tileMap->IsBlocked(position, sprite))
        return true;
    if (ignoreSprites)
        return false;
    const MapSprites* mapSprites = GetMapSprites();
    return mapSprites && mapSprites->IsBlocked(position, sprite);
}

void SpriteSpace::EnsureMapSprites(std::int32_t x, std::int32_t y)
{
    const MapSprites* mapSprites = GetMapSprites();
    if (!mapSprites || !mapSprites->ContainsTile(x, y))
        return;
    TileMap* tileMap = GetTileMap();
    if (!tileMap || !tileMap->Contains(x, y))
        return;
    // Starts with the fixed levels and drops those where an initialised sprite with the expiring
    // flag already stands. On level 2 such a sprite clears 1u << 2, which is 4, so a mask of 31
    // would become 27.
    std::uint32_t mask = kFixedSpriteLevels;
    for (Sprite* sprite : mapSprites->GetCell(x, y))
    {
        if (!sprite->IsInitialized() || !sprite->HasFlags(Sprite::kExpiringFlag))
            continue;
        // Mended: only levels 0 to 4 have a bit; a shift by a negative or large level is
        // undefined and on this processor cleared the bit of another level.
        const std::int32_t z = sprite->GetCurrentTile().z;
        if (z >= 0 && z < 5)
            mask &= ~(1u << z);
    }
    if (mask != 0)
        tileMap->CreateMapSprites(this, x, y, mask);
}

void SpriteSpace::SetSingleObject(Sprite* sprite)
{
    MapSprites* mapSprites = GetMapSprites();
    // A copy of the list, since removing sprites in the loop below may change the index while it
    // runs.
    const std::vector<Sprite*> present = mapSprites ? mapSprites->GetAllSprites() : std::vector<Sprite*>();
    if (sprite && std::find(present.begin(), present.end(), sprite) != present.end())
        return;
    for (auto old = present.rbegin(); old != present.rend(); ++old)
    {
        // Every sprite of a space shares the space's manager; an unbound space asks the sprite.
        SpriteManager* manager = GetManager() ? GetManager() : (*old)->GetManager();
        if (manager)
            manager->Remove(*old, false);
    }
    // A null sprite gets no further than the removals, so passing null just empties the space.
    if (sprite)
        sprite->MoveTo(TilePosition{0, 0, 0}, this, MoveMode::Target, false);
}

void SpriteSpace::AddTileMap(TileMap* tileMap)
{
    if (!tileMap)
        ThrowNullPointerException("tileMap");
    if (!IsInitialized())
        throw InvalidOperationException("Not initialized.");
    m_addedTileMaps.push_back(tileMap);
    // Subscribed before the map is initialised, so that tile changes it announces while
    // initialising are passed on too.
    tileMap->TileChanged.Subscribe<&SpriteSpace::OnAddedTileMapChanged>(this);
    if (!tileMap->IsInitialized())
        tileMap->Initialize(GetManager());
}

void SpriteSpace::OnAddedTileMapChanged(SpaceEventArgs& args)
{
    OnTileChanged(args);
}

SpriteListing* SpriteSpace::GetSpriteListing()
{
    return GetMapSprites();
}

// Without a tile map the height is left untouched, so callers must test the result before using
// it.
bool SpriteSpace::GetGroundHeightAt(const TilePosition& tile, float& height)
{
    TileMap* tileMap = GetTileMap();
    if (!tileMap)
        return false;
    height = tileMap->GetGroundHeight(tile);
    return true;
}

bool SpriteSpace::GetTileMapId(std::int32_t& id)
{
    TileMap* tileMap = GetTileMap();
    if (!tileMap)
        return false;
    id = tileMap->GetId();
    return true;
}

void SpriteSpace::Trace()
{
    SpriteLocation::Trace();
    GC::TraceMember(m_namedSound);
    GC::TraceMember(m_soundAt);
    GC::TraceMember(m_tileChanged);
    for (TileMap* tileMap : m_addedTileMaps)
        GC::AddRoot(tileMap);
}

void SpriteSpace::SetFixedParts(TileMap* tileMap, MapSprites* mapSprites)
{
    if (!tileMap)
        ThrowNullPointerException("tileMap");
    if (!mapSprites)
        ThrowNullPointerException("mapSprites");
    // Both arguments are tested before this first write, so a null one leaves the earlier parts in
    // place.
    m_fixedTileMap = tileMap;
    m_fixedMapSprites = mapSprites;
    m_hasFixedParts = true;
}

void SpriteSpace::OnInitializeParts()
{
    // The test keeps a map that is already initialised from being initialised a second time.
    if (TileMap* tileMap = GetTileMap(); tileMap && !tileMap->IsInitialized())
        tileMap->Initialize(GetManager());
}

void SpriteSpace::OnUninitializeParts()
{
    // The list is what tells which maps hold a subscription to this space, so it is cleared only
    // after the loop.
    for (TileMap* tileMap : m_addedTileMaps)
        tileMap->TileChanged.Unsubscribe<&SpriteSpace::OnAddedTileMapChanged>(this);
    m_addedTileMaps.clear();
}

} // namespace Corvanth
