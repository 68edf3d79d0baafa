/*
 * Runs a per-frame search for the session's player sprite that ends once a target is held. Taking
 * or losing that target goes through OnTargetChanged, which informs the base and then raises the
 * sprite-change event with this controller as sender.
 */
#include "OwnCharacterController.h"

#include "core/GC.h"
#include "game/model/creatures/Player.h"
#include "game/session/stage/ClientGameSession.h"

namespace Corvanth
{

OwnCharacterController::OwnCharacterController(ClientGameSession* session) : m_session(session) {}

void OwnCharacterController::Step()
{
    if (m_session == nullptr || GetTarget() != nullptr)
        return;
    // A sprite without a space is left for a later frame, since setting it as target would end the
    // search.
    if (Sprite* character = m_session->FindPlayer(); character != nullptr && character->GetSpace() != nullptr)
        SetTarget(character);
}

std::vector<Sprite*> OwnCharacterController::GetControlledSprites() const
{
    if (Sprite* target = GetTarget())
        return {target};
    return {};
}

void OwnCharacterController::OnTargetChanged(Sprite* oldTarget, Sprite* newTarget)
{
    SpriteFollowController::OnTargetChanged(oldTarget, newTarget);
    std::vector<Sprite*> before;
    if (oldTarget != nullptr)
        before.push_back(oldTarget);
    std::vector<Sprite*> after;
    if (newTarget != nullptr)
        after.push_back(newTarget);
    // Gaining sprite A reports {} and {A}; losing it reports {A} and {}.
    ControlledSpritesChangedEventArgs args(std::move(before), std::move(after));
    ControlledSpritesChanged().Raise(this, args);
}

void OwnCharacterController::Trace()
{
    SpriteFollowController::Trace();
    ControlledSpritesSource::Trace();
    GC::AddRoot(m_session);
}

} // namespace Corvanth
