#pragma once
// A place in which sprites lie: a tile map for the terrain and a MapSprites index for the sprites
// on it. Maps, inventories, containers and equipment slots are spaces. It passes named sounds,
// positioned sounds and changed tiles to its listeners, answers whether a tile is blocked for a
// sprite, makes the fixed sprites of the tiles the view draws, and holds single items. Main
// thread only.

#include "MapSprites.h"
#include "core/Event.h"
#include "core/EventArgs.h"
#include "core/Vector3f.h"
#include "world/GameContracts.h"
#include "world/map/TileMap.h"
#include "world/sprites/SpriteListing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvanth
{

class Sprite;

class NamedSoundEventArgs : public EventArgs
{
public:
    explicit NamedSoundEventArgs(std::string name) : m_name(std::move(name)) {}

    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};

// A sound to play at a point of the space.
class PositionedSoundEventArgs : public SoundEventArgs
{
public:
    PositionedSoundEventArgs(std::string name, float value, const Vector3f& position)
        : SoundEventArgs(std::move(name), std::string(), value), m_position(position)
    {
    }

    const Vector3f& GetPosition() const { return m_position; }

private:
    Vector3f m_position;
};

class SpriteSpace : public SpriteLocation
{
public:
    // Levels 0 to 4 get fixed sprites; higher ones never do.
    static constexpr std::uint32_t kFixedSpriteLevels = 31;

    virtual const MapSprites* GetMapSprites() const = 0;
    virtual MapSprites* GetMapSprites() = 0;
    virtual const TileMap* GetTileMap() const = 0;
    TileMap* GetTileMap() override = 0;

    virtual void OnNamedSound(NamedSoundEventArgs& args);
    virtual void OnSoundAt(PositionedSoundEventArgs& args);
    virtual void OnTileChanged(SpaceEventArgs& args);

    void PlayNamedSound(const std::string& name);
    // The sound with an empty variant.
    void PlaySoundAt(const Vector3f& position, std::int32_t number, const std::string& name);

    // Blocked by the terrain for the sprite, or (unless ignoreSprites) by another blocking sprite
    // on the tile at its level; a space without tile map or index skips that part. Inline for
    // spaces with fixed parts: views and routes ask it for every tile.
    bool IsBlocked(Sprite* sprite, const TilePosition& position, bool ignoreSprites)
    {
        if (!m_hasFixedParts) [[unlikely]]
            return IsBlockedVirtually(sprite, position, ignoreSprites);
        bool terrain = false;
        if (!m_fixedTileMap->PeekBlocked(position, terrain)) [[unlikely]]
        {
            // A copy: only this path then stores a position for the call.
            const TilePosition tile = position;
            terrain = m_fixedTileMap->IsBlocked(tile, sprite);
        }
        if (ignoreSprites)
            return terrain;
        // Both parts are plain reads, so neither waits for the other's answer.
        return terrain | m_fixedMapSprites->IsBlocked(position, sprite);
    }
    // Asks the tile map to make the missing fixed sprites of the tile on levels 0 to 4: a level
    // that already holds a bound, expiring sprite gets none. Nothing outside the index or the
    // tile map.
    void EnsureMapSprites(std::int32_t x, std::int32_t y);
    // Makes the sprite (or none) the only one in the space: the others leave the world, the new
    // one moves to (0, 0, 0). A sprite already in the space changes nothing.
    void SetSingleObject(Sprite* sprite);

    // Repeats the tile changes of another tile map as well. The space must be initialised
    // (InvalidOperationException "Not initialized." otherwise, and nothing is followed); the map
    // is remembered and bound to the space's manager when it is unbound. Uninitialising the
    // space stops following every remembered map. A null map throws the argument-null error.
    void AddTileMap(TileMap* tileMap);
    const std::vector<TileMap*>& GetAddedTileMaps() const { return m_addedTileMaps; }

    Event<SpriteSpace, NamedSoundEventArgs>& NamedSound() { return m_namedSound; }
    Event<SpriteSpace, PositionedSoundEventArgs>& SoundAt() { return m_soundAt; }
    Event<SpriteSpace, SpaceEventArgs>& TileChanged() { return m_tileChanged; }

    // What sprites ask of the place they lie in.
    SpriteListing* GetSpriteListing() final;
    bool GetGroundHeightAt(const TilePosition& tile, float& height) final;
    bool GetTileMapId(std::int32_t& id) final;

    void Trace() override;

protected:
    SpriteSpace() = default;
    ~SpriteSpace() override = default;

    // Binds a tile map that has no manager yet to the space's own.
    void OnInitializeParts() override;
    void OnUninitializeParts() override;
    // For spaces whose tile map and index never change (their getters are final): the blocked
    // test then skips two virtual calls. Both must be given.
    void SetFixedParts(TileMap* tileMap, MapSprites* mapSprites);

private:
    // The position by value, so that the inline test does not store it for this path.
    bool IsBlockedVirtually(Sprite* sprite, TilePosition position, bool ignoreSprites);
    // The handler of the added maps: a handler of its own, so that a grid space's handler of
    // its own map is neither matched nor removed with it.
    void OnAddedTileMapChanged(SpaceEventArgs& args);

    TileMap* m_fixedTileMap = nullptr;
    MapSprites* m_fixedMapSprites = nullptr;
    bool m_hasFixedParts = false;
    Event<SpriteSpace, NamedSoundEventArgs> m_namedSound;
    Event<SpriteSpace, PositionedSoundEventArgs> m_soundAt;
    Event<SpriteSpace, SpaceEventArgs> m_tileChanged;
    std::vector<TileMap*> m_addedTileMaps;
};

} // namespace Corvanth
