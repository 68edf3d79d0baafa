/*
 * Follows a sprite through its events instead of asking for its position every frame. SetTarget is
 * the one place that changes the target and moves the subscriptions with it; every path to the
 * view ends in Recenter, which does nothing without a view or a target.
 */
#include "SpriteFollowController.h"

#include "GameControlBase.h"
#include "core/GC.h"
#include "world/spaces/SpriteSpace.h"
#include "world/sprites/Sprite.h"

namespace Corvanth
{

void SpriteFollowController::Attach()
{
    GameControlInputController::Attach();
    if (m_target)
        Recenter();
}

void SpriteFollowController::OnTargetChanged(Sprite*, Sprite*) {}

void SpriteFollowController::ClearTarget()
{
    SetTarget(nullptr);
}

void SpriteFollowController::SetTarget(Sprite* target)
{
    if (target == m_target)
        return;
    Sprite* old = m_target;
    if (old)
    {
        old->Removing().Unsubscribe<&SpriteFollowController::OnTargetRemoving>(this);
        old->Moved().Unsubscribe<&SpriteFollowController::OnTargetMoved>(this);
        old->OffsetChanged().Unsubscribe<&SpriteFollowController::OnTargetMoved>(this);
    }
    m_target = target;
    if (target)
    {
        target->Removing().Subscribe<&SpriteFollowController::OnTargetRemoving>(this);
        target->Moved().Subscribe<&SpriteFollowController::OnTargetMoved>(this);
        target->OffsetChanged().Subscribe<&SpriteFollowController::OnTargetMoved>(this);
    }
    // The hook may change the target again, so the test after it reads m_target and not the
    // parameter.
    OnTargetChanged(old, target);
    if (GetView() && m_target)
        Recenter();
}

void SpriteFollowController::Recenter()
{
    GameControlBase* view = GetView();
    if (!view || !m_target)
        return;
    const TilePosition& tile = m_target->GetCurrentTile();
    const Vector3f offset = m_target->GetGroundOffset();
    // Tile and offset add up per axis: tile (10, 4, 0) with offset (0.5, 0, 0) centres on (10.5,
    // 4, 0).
    view->SetSpace(dynamic_cast<SpriteSpace*>(m_target->GetSpace()),
                   Vector3f{static_cast<float>(tile.x) + offset.x, static_cast<float>(tile.y) + offset.y,
                            static_cast<float>(tile.z) + offset.z});
}

void SpriteFollowController::Trace()
{
    GameControlInputController::Trace();
    GC::AddRoot(m_target);
}

void SpriteFollowController::OnTargetRemoving()
{
    if (m_target)
        ClearTarget();
}

// The target's events stay subscribed while the controller is detached, so a move can arrive
// without a view.
void SpriteFollowController::OnTargetMoved()
{
    if (GetView())
        Recenter();
}

} // namespace Corvanth
