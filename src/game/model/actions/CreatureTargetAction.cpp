/*
 * Turns the actor toward a stored target and finishes inside Start, so it needs no later update.
 */
#include "CreatureTargetAction.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/creatures/Creature.h"

namespace Corvanth::Model
{

CreatureTargetAction::CreatureTargetAction(ActionTarget* target, bool applyLater)
    : m_target(target), m_applyLater(applyLater)
{
    if (target == nullptr)
        ThrowNullPointerException("##variable");
}

void CreatureTargetAction::Start(Creature* actor)
{
    Action::Start(actor);
    actor->FaceTarget(m_target, m_applyLater);
    Finish(true);
}

void CreatureTargetAction::Trace()
{
    Action::Trace();
    // The raw pointer alone does not tell the collector the target is in use.
    GC::AddRoot(m_target);
}

} // namespace Corvanth::Model
