#pragma once
// What the game window tells the controls that follow the player: the controlled sprites of the
// player's active controller, the controlled creature, which sprites are the player's own or
// follow a controlled creature, and notifications when one of those answers changes for a sprite.
// The game window implements it; the minimap follows it. Main thread only.

#include "core/Event.h"
#include "game/view/frame/ControlledSpritesSource.h"
#include "world/sprites/ObservableList.h"

namespace Corvanth
{

class Sprite;

class PlayerSpriteSource : public ControlledSpritesSource
{
public:
    // The creature the player steers, or null.
    virtual Sprite* GetControlledCreature() const = 0;
    virtual bool IsOwnSprite(Sprite* sprite) const = 0;
    // Listed among the followers of a controlled creature.
    virtual bool IsFollower(Sprite* sprite) const = 0;

    // The sprite became or stopped being one of the player's own.
    Event<PlayerSpriteSource, SpriteEventArgs>& OwnSpriteChanged() { return m_ownSpriteChanged; }
    // The sprite became or stopped being a follower of a controlled creature.
    Event<PlayerSpriteSource, SpriteEventArgs>& FollowerChanged() { return m_followerChanged; }

    void Trace() override;

protected:
    PlayerSpriteSource() = default;
    ~PlayerSpriteSource() override = default;

private:
    Event<PlayerSpriteSource, SpriteEventArgs> m_ownSpriteChanged;
    Event<PlayerSpriteSource, SpriteEventArgs> m_followerChanged;
};

} // namespace Corvanth
