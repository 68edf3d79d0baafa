#pragma once
// Sprites that show an animation of the game's art: the sprite and its animation player are one
// object. New things play "create" first; once "destroy" has played (or cannot be reached) the
// sprite removes itself. Main thread only.

#include "media/animation/AnimationPlayer.h"
#include "Sprite.h"

#include <string>
#include <string_view>

namespace Corvanth
{

// The animation player of sprites and effects.
class SpriteAnimationPlayer : public AnimationPlayer
{
public:
    static constexpr const char* kDestroyState = "destroy";
    static constexpr const char* kCreateState = "create";

    // Requests "destroy" unless the player is already heading there.
    void PlayDestroy();
    bool IsDestroying() const;
    // Advances; false once the player finished in "destroy" or found no path to it.
    bool AdvanceAlive(float timeStep);

    std::string_view GetTypeName() const override { return "Corvanth.SpriteAnimationPlayer"; }
    std::size_t GetSize() const override { return sizeof(SpriteAnimationPlayer); }

protected:
    SpriteAnimationPlayer() = default;
    ~SpriteAnimationPlayer() override = default;
};

class AnimatedSprite : public Sprite, public SpriteAnimationPlayer
{
public:
    AnimatedSprite() = default;

    // Animates, then leaves once "destroy" has played, else fades and expires as any sprite.
    void Refresh(float timeStep) override;
    virtual void Animate(float timeStep);
    // Wakes the sprite: a restart of the player passes here as soon as it has a transition to play.
    void Advance(float elapsed) override;
    // The player's own, waking the sprite first: an archive that opens later may change what a
    // refresh does.
    void SetAnimation(const std::string& archiveName, const std::string& stateName);
    void Reload(const std::string& stateName);

    void PlayDestroyAnimation() { PlayDestroy(); }
    // Forgets the server's id, then plays "destroy".
    void DetachAndDestroy();
    // Hands the manager's art archive manager to the player; without it no art loads.
    void BindArchiveManager();
    static void BindArchiveManager(ManagedObject& owner, AnimationPlayer& player);

    // The player's notice that a new image is about to be requested: the sprite holds its fade.
    void NotifyOwner() override;
    // Invisible while unbound, or fully faded to a target of 0.
    bool IsOwnerBusy() const override;

    void Trace() override;
    std::string_view GetTypeName() const override { return "AnimatedSprite"; }
    std::size_t GetSize() const override { return sizeof(AnimatedSprite); }

protected:
    ~AnimatedSprite() override = default;

    void OnStart() override;
};

} // namespace Corvanth
