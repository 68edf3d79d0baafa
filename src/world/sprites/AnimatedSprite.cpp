/*
 * Joins a sprite's refresh with its animation player: Refresh steps the animation through Animate,
 * then either removes the sprite once it is destroyed or lets the base class work on an unsettled
 * fade. Advance, SetAnimation and Reload wake the sprite before handing over to the player.
 */
#include "AnimatedSprite.h"

#include "SpriteManager.h"

namespace Corvanth
{

void SpriteAnimationPlayer::PlayDestroy()
{
    // A repeated call leaves a destroy already under way alone instead of requesting it again.
    if (GetStateName() != kDestroyState)
        RequestState(kDestroyState);
}

bool SpriteAnimationPlayer::IsDestroying() const
{
    return GetStateName() == kDestroyState;
}

bool SpriteAnimationPlayer::AdvanceAlive(float timeStep)
{
    Advance(timeStep);
    return !IsDestroyed();
}

void AnimatedSprite::Refresh(float timeStep)
{
    Animate(timeStep);
    if (IsDestroyed())
    {
        if (SpriteManager* manager = GetManager())
            manager->Remove(this, true);
        return;
    }
    if (!IsFadeSettled())
        Sprite::Refresh(timeStep);
}

// Calls the base player by name, bypassing the Advance override below, so an ordinary refresh does
// not wake the sprite through it.
void AnimatedSprite::Animate(float timeStep)
{
    // A player without art has nothing to advance; a negative step still adds its delay.
    if (GetCurrentTransition() || timeStep < 0.0f)
        AnimationPlayer::Advance(timeStep);
}

void AnimatedSprite::Advance(float elapsed)
{
    Wake();
    AnimationPlayer::Advance(elapsed);
}

void AnimatedSprite::SetAnimation(const std::string& archiveName, const std::string& stateName)
{
    Wake();
    AnimationPlayer::SetAnimation(archiveName, stateName);
}

void AnimatedSprite::Reload(const std::string& stateName)
{
    Wake();
    AnimationPlayer::Reload(stateName);
}

void AnimatedSprite::BindArchiveManager()
{
    BindArchiveManager(*this, *this);
}

void AnimatedSprite::BindArchiveManager(ManagedObject& owner, AnimationPlayer& player)
{
    // An unbound owner leaves the player's archive manager as it was.
    if (SpriteManager* manager = owner.GetManager())
        player.SetArchiveManager(manager->GetArtArchiveManager());
}

void AnimatedSprite::NotifyOwner()
{
    HoldFadeIn();
}

bool AnimatedSprite::IsOwnerBusy() const
{
    if (!GetManager())
        return true;
    return GetTargetOpacity() == 0.0f && HasFade() && GetOpacity() == 0.0f;
}

void AnimatedSprite::OnStart()
{
    BindArchiveManager();
}

void AnimatedSprite::Trace()
{
    Sprite::Trace();
    AnimationPlayer::Trace();
}

void AnimatedSprite::DetachAndDestroy()
{
    SetId(-1);
    PlayDestroyAnimation();
}

} // namespace Corvanth
