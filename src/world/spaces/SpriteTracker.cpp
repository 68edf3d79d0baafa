/*
 * Keeps two indexes of the tracked sprites in step, one by sprite and one by tile, and raises
 * events as sprites enter, move and leave. OnAdded subscribes OnSpriteMoved to the sprite's move
 * and offset events, so later changes reach both indexes without polling; OnRemoved ends those
 * subscriptions. Since the by-tile index is keyed by the stored tile, an entry has to be found
 * through the placement last recorded, not through the sprite's current tile.
 */
#include "SpriteTracker.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "world/sprites/Sprite.h"

#include <climits>

namespace Corvanth
{

SpriteTracker::SpriteTracker(SpriteManager* manager) : SpaceObserver(manager) {}

Sprite* SpriteTracker::First() const
{
    // The map is ordered by pointer, so this is the lowest address, not the sprite added first.
    return m_bySprite.empty() ? nullptr : m_bySprite.begin()->first;
}

void SpriteTracker::OnAdded(Sprite* sprite)
{
    sprite->Moved().Subscribe<&SpriteTracker::OnSpriteMoved>(this);
    sprite->OffsetChanged().Subscribe<&SpriteTracker::OnSpriteMoved>(this);
    SpritePlacement placement;
    GetPlacement(sprite, placement.tile, placement.offset);
    m_bySprite[sprite] = placement;
    m_byTile.emplace(placement.tile, TrackedSprite{placement.tile, sprite, placement.offset});
    OnAddedHook(sprite, placement.tile, placement.offset);
    SpriteEventArgs args(sprite);
    m_spriteAdded.Raise(this, args);
}

void SpriteTracker::OnRemoved(Sprite* sprite, bool destroyed)
{
    SpriteEventArgs args(sprite);
    m_spriteRemoved.Raise(this, args);
    sprite->Moved().Unsubscribe<&SpriteTracker::OnSpriteMoved>(this);
    sprite->OffsetChanged().Unsubscribe<&SpriteTracker::OnSpriteMoved>(this);
    // Stays at its defaults for a sprite that was not tracked; the hook below runs either way.
    SpritePlacement placement;
    if (const auto found = m_bySprite.find(sprite); found != m_bySprite.end())
    {
        placement = found->second;
        m_bySprite.erase(found);
        EraseTileEntry(sprite, placement.tile);
    }
    OnRemovedHook(sprite, placement, destroyed);
}

void SpriteTracker::GetSpritesAt(std::int32_t x, std::int32_t y, std::vector<TrackedSprite>& out) const
{
    out.clear();
    // Keys sort by x, y, then z, so one column is a contiguous run. For (5, 7) the walk starts at
    // (5, 7, INT32_MIN), takes levels 0 and 2, and stops at (5, 8, 0).
    for (auto entry = m_byTile.lower_bound(TilePosition{x, y, INT32_MIN});
         entry != m_byTile.end() && entry->first.x == x && entry->first.y == y; ++entry)
        out.push_back(entry->second);
}

void SpriteTracker::GetPlacement(Sprite* sprite, TilePosition& tile, Vector3f& offset) const
{
    tile = sprite->GetCurrentTile();
    offset = sprite->GetGroundOffset();
}

bool SpriteTracker::FindPlacement(Sprite* sprite, SpritePlacement& placement) const
{
    const auto found = m_bySprite.find(sprite);
    if (found == m_bySprite.end())
        return false;
    placement = found->second;
    return true;
}

void SpriteTracker::Trace()
{
    SpaceObserver::Trace();
    GC::TraceMember(m_spriteMoved);
    GC::TraceMember(m_spriteAdded);
    GC::TraceMember(m_spriteRemoved);
    // The by-tile index holds the same sprites, so rooting these keys covers both.
    for (const auto& [sprite, placement] : m_bySprite)
        GC::AddRoot(sprite);
}

void SpriteTracker::OnAddedHook(Sprite*, const TilePosition&, const Vector3f&) {}

void SpriteTracker::OnRemovedHook(Sprite*, const SpritePlacement&, bool) {}

void SpriteTracker::OnMovedHook(Sprite*, const SpritePlacement&, const TilePosition&, const Vector3f&) {}

void SpriteTracker::OnSpriteMoved(Sprite* sprite)
{
    const auto found = m_bySprite.find(sprite);
    if (found == m_bySprite.end())
        return;
    // A copy, because the entry is overwritten below while the hook still needs the old tile and
    // offset.
    const SpritePlacement old = found->second;
    SpritePlacement now;
    GetPlacement(sprite, now.tile, now.offset);
    if (now.tile == old.tile)
    {
        found->second.offset = now.offset;
        const auto [first, last] = m_byTile.equal_range(old.tile);
        for (auto entry = first; entry != last; ++entry)
            if (entry->second.sprite == sprite)
            {
                entry->second.offset = now.offset;
                break;
            }
    }
    else
    {
        EraseTileEntry(sprite, old.tile);
        found->second = now;
        m_byTile.emplace(now.tile, TrackedSprite{now.tile, sprite, now.offset});
    }
    OnMovedHook(sprite, old, now.tile, now.offset);
    SpriteEventArgs args(sprite);
    m_spriteMoved.Raise(this, args);
}

void SpriteTracker::EraseTileEntry(Sprite* sprite, const TilePosition& tile)
{
    const auto [first, last] = m_byTile.equal_range(tile);
    for (auto entry = first; entry != last; ++entry)
        if (entry->second.sprite == sprite)
        {
            // Returning at once matters: the erase invalidates the iterator the loop would
            // advance.
            m_byTile.erase(entry);
            return;
        }
}

} // namespace Corvanth
