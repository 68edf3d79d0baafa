#pragma once
// A space observer that also keeps where each tracked sprite stands (tile and ground offset),
// indexed by sprite and by tile, and announces sprites that enter, move and leave. The game view
// points one at the index of the space it shows. Main thread only.

#include "core/Event.h"
#include "core/Vector3f.h"
#include "world/sprites/ObservableList.h"
#include "SpaceObserver.h"
#include "TilePosition.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace Corvanth
{

struct SpritePlacement
{
    TilePosition tile;
    Vector3f offset;

    bool operator==(const SpritePlacement&) const = default;
};

// One entry of the by-tile index.
struct TrackedSprite
{
    TilePosition tile;
    Sprite* sprite = nullptr;
    Vector3f offset;
};

class SpriteTracker : public SpaceObserver
{
public:
    explicit SpriteTracker(SpriteManager* manager);

    bool Contains(Sprite* sprite) const override { return m_bySprite.count(sprite) != 0; }
    Sprite* First() const override;
    // Subscribes to the sprite's moves, indexes it, then raises SpriteAdded.
    void OnAdded(Sprite* sprite) override;
    // Raises SpriteRemoved while the entries still exist, then forgets the sprite. A null sprite
    // throws the argument-null error.
    void OnRemoved(Sprite* sprite, bool destroyed) override;

    // Clears the list, then appends every tracked sprite on (x, y), on any level, by rising z.
    virtual void GetSpritesAt(std::int32_t x, std::int32_t y, std::vector<TrackedSprite>& out) const;
    // The sprite's current tile and ground offset.
    virtual void GetPlacement(Sprite* sprite, TilePosition& tile, Vector3f& offset) const;
    // The tracked placement; false for a sprite that is not tracked.
    bool FindPlacement(Sprite* sprite, SpritePlacement& placement) const;
    std::size_t GetCount() const { return m_bySprite.size(); }
    const std::map<Sprite*, SpritePlacement>& GetPlacements() const { return m_bySprite; }

    // A value for derived trackers; the tracker itself never reads it.
    std::int32_t GetUserValue() const { return m_userValue; }
    void SetUserValue(std::int32_t value) { m_userValue = value; }

    Event<SpriteTracker, SpriteEventArgs>& SpriteMoved() { return m_spriteMoved; }
    Event<SpriteTracker, SpriteEventArgs>& SpriteAdded() { return m_spriteAdded; }
    Event<SpriteTracker, SpriteEventArgs>& SpriteRemoved() { return m_spriteRemoved; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.SpriteTracker"; }
    std::size_t GetSize() const override { return sizeof(SpriteTracker); }

protected:
    ~SpriteTracker() override = default;

    // For derived trackers; empty here.
    virtual void OnAddedHook(Sprite* sprite, const TilePosition& tile, const Vector3f& offset);
    virtual void OnRemovedHook(Sprite* sprite, const SpritePlacement& placement, bool destroyed);
    virtual void OnMovedHook(Sprite* sprite, const SpritePlacement& oldPlacement, const TilePosition& newTile,
                             const Vector3f& newOffset);

private:
    void OnSpriteMoved(Sprite* sprite);
    void EraseTileEntry(Sprite* sprite, const TilePosition& tile);

    Event<SpriteTracker, SpriteEventArgs> m_spriteMoved;
    Event<SpriteTracker, SpriteEventArgs> m_spriteAdded;
    Event<SpriteTracker, SpriteEventArgs> m_spriteRemoved;
    std::map<Sprite*, SpritePlacement> m_bySprite;
    std::multimap<TilePosition, TrackedSprite> m_byTile;
    std::int32_t m_userValue = 0;
};

} // namespace Corvanth
