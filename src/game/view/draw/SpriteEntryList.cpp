/*
 * Holds sprite drawables in ascending draw order, with each entry's column, depth key, order and
 * pick bounds beside them. Add, Move and Remove follow the sprites; Place computes what depends on
 * the position and Insert finds the slot by order. Draw and DrawLighting go from the front of the
 * list to the back, HitTest the other way, so what is drawn last is hit first. Taking an entry out
 * for good ends in Detach, while Move carries the same drawable over to another list.
 */
#include "SpriteEntryList.h"

#include "DrawHit.h"
#include "GameControl2D.h"
#include "PlaceholderDrawable.h"
#include "SpriteDrawable.h"
#include "core/GC.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/Sprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvanth
{
namespace
{

constexpr std::int32_t kSpriteKind = 2;

} // namespace

SpriteEntry* SpriteEntryList::Find(Sprite* sprite)
{
    for (SpriteEntry& entry : m_entries)
        if (entry.drawable->GetSprite() == sprite)
            return &entry;
    return nullptr;
}

SpriteEntry* SpriteEntryList::Add(Sprite* sprite, const TilePosition& cell, const Vector3f& offset)
{
    // A sprite has one entry per list; adding it again returns that entry without placing it anew.
    if (SpriteEntry* existing = Find(sprite))
        return existing;
    SpriteDrawable* drawable = CreateSpriteDrawable(m_view, sprite);
    if (!drawable)
        return nullptr;
    drawable->SetCell(cell);
    SpriteEntry entry;
    entry.drawable = drawable;
    Place(entry, cell, offset);
    entry.order = drawable->GetDrawOrder();
    return Insert(entry);
}

bool SpriteEntryList::Move(const TilePosition& oldCell, Sprite* sprite, SpriteEntryList& oldList,
                           const TilePosition& newCell, const Vector3f& offset)
{
    // Within one cell the entry can stay where it is, provided its draw order is unchanged;
    // otherwise it is taken out and inserted again below, so that the list stays sorted.
    if (oldCell == newCell)
    {
        SpriteEntry* entry = Find(sprite);
        if (entry && entry->drawable->GetDrawOrder() == entry->order)
        {
            entry->drawable->SetCell(newCell);
            Place(*entry, newCell, offset);
            return true;
        }
    }
    const auto found = std::find_if(oldList.m_entries.begin(), oldList.m_entries.end(),
                                    [sprite](const SpriteEntry& entry) { return entry.drawable->GetSprite() == sprite; });
    if (found == oldList.m_entries.end())
        return false;
    // Copied before the erase, which would leave found dangling; the drawable is carried over,
    // neither detached nor started again. oldList may be this list.
    SpriteEntry entry = *found;
    oldList.m_entries.erase(found);
    Place(entry, newCell, offset);
    entry.drawable->SetCell(newCell);
    entry.order = entry.drawable->GetDrawOrder();
    Insert(entry);
    return true;
}

void SpriteEntryList::Remove(Sprite* sprite, bool mayLinger)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [sprite](const SpriteEntry& entry) { return entry.drawable->GetSprite() == sprite; });
    if (found == m_entries.end())
        return;
    if (mayLinger && found->drawable->Lingers())
    {
        found->drawable->SetLingering();
        return;
    }
    // The pointer is saved because erase ends the entry; the list no longer holds the drawable
    // when Detach runs.
    SpriteDrawable* drawable = found->drawable;
    m_entries.erase(found);
    drawable->Detach();
}

void SpriteEntryList::Trim(std::int32_t first, std::int32_t last)
{
    // Collected first, since Remove erases from the list being walked; passing false also detaches
    // drawables that would linger.
    std::vector<Sprite*> leaving;
    for (const SpriteEntry& entry : m_entries)
        if (entry.column < first || entry.column > last)
            leaving.push_back(entry.drawable->GetSprite());
    for (Sprite* sprite : leaving)
        Remove(sprite, false);
}

void SpriteEntryList::Clear()
{
    while (!m_entries.empty())
    {
        SpriteDrawable* drawable = m_entries.front().drawable;
        m_entries.pop_front();
        drawable->Detach();
    }
}

void SpriteEntryList::Draw()
{
    bool resort = false;
    for (SpriteEntry& entry : m_entries)
    {
        const std::int32_t order = entry.drawable->GetDrawOrder();
        if (order != entry.order)
        {
            entry.order = order;
            // The sort waits until the loop is over, so this frame still draws in the old
            // sequence.
            resort = true;
        }
        if (IsHidden(entry))
            continue;
        entry.drawable->Draw(entry.drawable->GetScreenPosition(), entry.key);
    }
    // Mended: stable, so that sprites of equal order never swap places from frame to frame.
    if (resort)
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const SpriteEntry& a, const SpriteEntry& b) { return a.order < b.order; });
}

void SpriteEntryList::DrawLighting()
{
    for (const SpriteEntry& entry : m_entries)
        if (!IsHidden(entry))
            entry.drawable->DrawLight(entry.drawable->GetScreenPosition());
}

void SpriteEntryList::HitTest(const RectI& rect, DrawHit& hit) const
{
    if (m_entries.empty())
        return;
    const std::uint64_t epoch = m_view->GetPickEpoch();
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry)
    {
        const PointF& position = entry->drawable->GetScreenPosition();
        const std::int32_t dx = static_cast<std::int32_t>(std::trunc(position.x));
        const std::int32_t dy = static_cast<std::int32_t>(std::trunc(position.y));
        // The rect is moved into the drawable's own coordinates: a position of 100.7 and a left
        // edge of 110 give 10.
        const RectI shifted{rect.left - dx, rect.right - dx, rect.top - dy, rect.bottom - dy};
        // No drawable is hit outside its bounds, whichever of its edges it counts as inside.
        if (entry->pickEpoch != epoch)
        {
            entry->pickBounds = entry->drawable->GetBounds();
            // Bounds that may change without the epoch are stored under 0, so that the next test
            // asks for them again.
            entry->pickEpoch = entry->drawable->HasEpochBounds() ? epoch : 0;
        }
        const RectI& bounds = entry->pickBounds;
        // A cheap rejection that counts touching edges as meeting and leaves the exact answer to
        // the drawable's HitTest.
        if (bounds.left > shifted.right || shifted.left > bounds.right || bounds.top > shifted.bottom ||
            shifted.top > bounds.bottom)
            continue;
        if (IsHidden(*entry))
            continue;
        if (entry->drawable->HitTest(shifted))
        {
            hit.found = true;
            hit.cell = entry->drawable->GetCell();
            hit.drawable = entry->drawable;
            return;
        }
    }
}

void SpriteEntryList::Place(SpriteEntry& entry, const TilePosition& cell, const Vector3f& offset) const
{
    entry.pickEpoch = 0;
    entry.column = m_view->TileToCell(cell.x, cell.y).column;
    entry.key = GameControl2D::DepthKey(cell.x, cell.y, cell.z) + kSpriteKind;
    entry.drawable->SetScreenPosition(m_view->WorldToScreen(static_cast<float>(cell.x) + offset.x,
                                                            static_cast<float>(cell.y) + offset.y,
                                                            static_cast<float>(cell.z) + offset.z));
}

SpriteEntry* SpriteEntryList::Insert(const SpriteEntry& entry)
{
    // A new entry goes before those of equal order: 100 put into 50, 100, 200 lands second and is
    // drawn before the older 100.
    const auto at = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&entry](const SpriteEntry& other) { return other.order >= entry.order; });
    return &*m_entries.insert(at, entry);
}

bool SpriteEntryList::IsHidden(const SpriteEntry& entry) const
{
    // Hiding by cell applies to sprites whose space is a SpriteSpace; in another space, or none,
    // the entry is shown.
    if (dynamic_cast<SpriteSpace*>(entry.drawable->GetSprite()->GetSpace()) == nullptr)
        return false;
    const TilePosition& cell = entry.drawable->GetCell();
    return m_view->IsCellHidden(cell.x, cell.y, cell.z);
}

void SpriteEntryList::Trace()
{
    for (const SpriteEntry& entry : m_entries)
        GC::AddRoot(entry.drawable);
}

} // namespace Corvanth
