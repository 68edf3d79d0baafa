/*
 * One-step actions: the base Start rejects a null actor before it is used, and Finish ends them in
 * the same call.
 */
#include "AnimationRequestAction.h"

#include "game/model/creatures/Creature.h"

namespace Corvanth::Model
{

void AnimationRequestAction::Start(Creature* actor)
{
    Action::Start(actor);
    Finish(actor->RequestAnimation(m_animationName, m_kind));
}

void CastEffectAction::Start(Creature* actor)
{
    Action::Start(actor);
    actor->AddEffect(m_effectNumber);
    Finish(true);
}

} // namespace Corvanth::Model
