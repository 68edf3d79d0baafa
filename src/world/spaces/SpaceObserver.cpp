/*
 * Keeps a set of sprites, held by a subclass, in step with one index. SetTarget moves the
 * subscriptions, then empties and refills the set; after that, events add or remove single
 * sprites. The code here asks Contains and First what is held and reports changes through OnAdded
 * and OnRemoved, so an override must apply each change before it returns.
 */
#include "SpaceObserver.h"

#include "core/GC.h"
#include "world/GameContracts.h"
#include "MapSprites.h"
#include "world/sprites/Sprite.h"
#include "world/sprites/SpriteListing.h"
#include "world/sprites/SpriteManager.h"

namespace Corvanth
{

namespace
{

class InListingFilter final : public SpriteFilter
{
public:
    explicit InListingFilter(const SpriteListing* listing) : m_listing(listing) {}

    bool Matches(Sprite* sprite) const override
    {
        SpriteLocation* space = sprite->GetSpace();
        return space && space->GetSpriteListing() == m_listing;
    }

private:
    const SpriteListing* m_listing;
};

} // namespace

SpaceObserver::SpaceObserver(SpriteManager* manager) : m_manager(manager)
{
    if (manager)
        manager->SpriteRemoved().Subscribe<&SpaceObserver::OnManagerSpriteRemoved>(this);
}

void SpaceObserver::SetTarget(MapSprites* target)
{
    if (!m_manager || target == m_target)
        return;
    if (m_target)
    {
        m_target->SpriteAdded().Unsubscribe<&SpaceObserver::OnTargetSpriteAdded>(this);
        m_target->SpriteRemoved().Unsubscribe<&SpaceObserver::OnTargetSpriteRemoved>(this);
    }
    // Set before Resynchronise, which reads it: OnRemoved calls for the old sprites already see
    // the new target.
    m_target = target;
    if (target)
    {
        target->SpriteAdded().Subscribe<&SpaceObserver::OnTargetSpriteAdded>(this);
        target->SpriteRemoved().Subscribe<&SpaceObserver::OnTargetSpriteRemoved>(this);
    }
    Resynchronise();
}

bool SpaceObserver::BelongsToTarget(Sprite* sprite) const
{
    SpriteLocation* space = sprite->GetSpace();
    if (!space)
        return m_target == nullptr;
    return space->GetSpriteListing() == m_target;
}

void SpaceObserver::OnAdded(Sprite*) {}

void SpaceObserver::OnRemoved(Sprite*, bool) {}

void SpaceObserver::Trace()
{
    GC::AddRoot(m_manager);
    GC::AddRoot(m_target);
}

void SpaceObserver::Resynchronise()
{
    // Ends only when First returns null, so OnRemoved must really drop the sprite; the empty base
    // version would loop forever on a filled set.
    while (Sprite* sprite = First())
        OnRemoved(sprite, false);
    if (!m_target)
        return;
    for (Sprite* sprite : m_manager->FindAll(InListingFilter(m_target)))
        if (!Contains(sprite) && BelongsToTarget(sprite))
            OnAdded(sprite);
}

// A sprite may be reported by both the manager and the target; the Contains test makes the second
// report do nothing. Only this path can pass on that the sprite was destroyed.
void SpaceObserver::OnManagerSpriteRemoved(SpriteRemovedEventArgs& args)
{
    if (m_manager && Contains(args.GetSprite()))
        OnRemoved(args.GetSprite(), args.IsDestroyed());
}

void SpaceObserver::OnTargetSpriteAdded(SpriteEventArgs& args)
{
    if (m_manager && !Contains(args.GetSprite()) && BelongsToTarget(args.GetSprite()))
        OnAdded(args.GetSprite());
}

void SpaceObserver::OnTargetSpriteRemoved(SpriteEventArgs& args)
{
    if (m_manager && Contains(args.GetSprite()))
        OnRemoved(args.GetSprite(), false);
}

} // namespace Corvanth
