#pragma once
// What sprites and the sprite manager ask of the place a sprite lies in: the space (terrain and
// per-tile index) and the index that lists the sprite. The space classes implement these, so
// that sprites never depend on their inner working. Main thread only.

#include "core/GCObject.h"
#include "ManagedObject.h"
#include "world/spaces/TilePosition.h"

#include <cstdint>

namespace Corvanth
{

class Sprite;
class TileMap;

// The per-tile index of a space.
class SpriteListing : public virtual GCObject
{
public:
    // The one operation that changes the index: moves the sprite from the old to the new tile
    // when this index is the receiver, drops it when another one (or none) receives it.
    virtual void Update(Sprite* sprite, const TilePosition& oldTile, const TilePosition& newTile,
                        SpriteListing* receiver) = 0;

protected:
    ~SpriteListing() override = default;
};

// A place in which sprites lie: a map, an inventory, an equipment slot.
class SpriteLocation : public virtual ManagedObject
{
public:
    // The index of the sprites lying here, or null.
    virtual SpriteListing* GetSpriteListing() = 0;
    // The terrain, or null.
    virtual TileMap* GetTileMap() = 0;
    // The ground height of the tile in levels; false when the place has no tile map.
    virtual bool GetGroundHeightAt(const TilePosition& tile, float& height) = 0;
    // The tile map's map number; false when the place has no tile map.
    virtual bool GetTileMapId(std::int32_t& id) = 0;

protected:
    ~SpriteLocation() override = default;
};

} // namespace Corvanth
