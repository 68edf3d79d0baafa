#pragma once
// The sprites standing on one level of one draw row, each with its drawable, screen column,
// depth key and the draw order it was last sorted by; kept in ascending draw order. A plain
// value inside its row level; main thread.

#include "core/GCObject.h"
#include "core/Vector3f.h"
#include "platform/math/RectI.h"
#include "world/spaces/TilePosition.h"

#include <cstdint>
#include <deque>

namespace Corvanth
{

class GameControl2D;
class Sprite;
class SpriteDrawable;
struct DrawHit;

struct SpriteEntry
{
    // Owned by the entry; detached when the entry goes.
    SpriteDrawable* drawable = nullptr;
    std::int32_t column = 0;
    std::int32_t key = 0;
    std::int32_t order = 0;
    // The drawable's bounds as the hit test last read them, and the view's pick epoch they
    // were read in (0: none).
    mutable RectI pickBounds;
    mutable std::uint64_t pickEpoch = 0;
};

class SpriteEntryList : public Traceable
{
public:
    explicit SpriteEntryList(GameControl2D* view) : m_view(view) {}

    // The existing entry of the sprite, or a new one when a drawable is made for it; null when
    // none is.
    SpriteEntry* Add(Sprite* sprite, const TilePosition& cell, const Vector3f& offset);
    // Called on the new cell's list. False when the old list holds no entry of the sprite (the
    // caller adds it then).
    bool Move(const TilePosition& oldCell, Sprite* sprite, SpriteEntryList& oldList, const TilePosition& newCell,
              const Vector3f& offset);
    // With mayLinger a drawable that stays to finish by itself keeps its entry.
    void Remove(Sprite* sprite, bool mayLinger);
    // Removes, without lingering, every entry outside the columns first to last.
    void Trim(std::int32_t first, std::int32_t last);
    void Clear();

    // Entries whose draw order changed are re-sorted after the walk, stably.
    void Draw();
    void DrawLighting();
    // From the last drawn to the first; the first hit ends the walk. An entry is rejected by its
    // bounds first, kept for as long as the view's pick epoch holds.
    void HitTest(const RectI& rect, DrawHit& hit) const;

    bool IsEmpty() const { return m_entries.empty(); }
    const std::deque<SpriteEntry>& GetEntries() const { return m_entries; }
    SpriteEntry* Find(Sprite* sprite);

    void Trace() override;

private:
    void Place(SpriteEntry& entry, const TilePosition& cell, const Vector3f& offset) const;
    // Before the first entry whose order is at least its own.
    SpriteEntry* Insert(const SpriteEntry& entry);
    bool IsHidden(const SpriteEntry& entry) const;

    GameControl2D* m_view;
    std::deque<SpriteEntry> m_entries;
};

} // namespace Corvanth
