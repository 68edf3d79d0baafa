#pragma once
// Follows which sprites lie in one MapSprites index as they enter and leave it, so that views
// need not scan every sprite each frame. Does nothing without a manager. Main thread only.

#include "core/GCObject.h"

#include <cstddef>
#include <string_view>

namespace Corvanth
{

class MapSprites;
class Sprite;
class SpriteEventArgs;
class SpriteManager;
class SpriteRemovedEventArgs;

class SpaceObserver : public virtual GCObject
{
public:
    // Follows the manager's removals when a manager is given.
    explicit SpaceObserver(SpriteManager* manager);

    // Empties the observer and fills it from the new target (or leaves it empty for none);
    // nothing without a manager or for the target it already has.
    void SetTarget(MapSprites* target);
    MapSprites* GetTarget() const { return m_target; }
    SpriteManager* GetManager() const { return m_manager; }
    // The sprite lies in a space whose index is the target, or in no space while there is none.
    bool BelongsToTarget(Sprite* sprite) const;

    virtual bool Contains(Sprite* sprite) const = 0;
    // A tracked sprite, or null when empty.
    virtual Sprite* First() const = 0;
    virtual void OnAdded(Sprite* sprite);
    virtual void OnRemoved(Sprite* sprite, bool destroyed);

    void Trace() override;

protected:
    ~SpaceObserver() override = default;

private:
    void Resynchronise();
    void OnManagerSpriteRemoved(SpriteRemovedEventArgs& args);
    void OnTargetSpriteAdded(SpriteEventArgs& args);
    void OnTargetSpriteRemoved(SpriteEventArgs& args);

    SpriteManager* m_manager;
    MapSprites* m_target = nullptr;
};

} // namespace Corvanth
