/*
 * Lets the handlers of the actor's event decide a cast: they run inside the call, so the refusal
 * can be read from the args right after it.
 */
#include "CastSpellAction.h"

#include "core/GC.h"
#include "game/model/creatures/Creature.h"
#include "world/spaces/ActionTarget.h"

namespace Corvanth::Model
{

// A null target is replaced here, so GetTarget gives handlers an object either way.
SpellActionBase::SpellActionBase(ActionTarget* target)
    : m_target(target != nullptr ? target : GC::New<RouteTarget>())
{
}

void SpellActionBase::Trace()
{
    Action::Trace();
    GC::AddRoot(m_target);
}

void CastSpellAction::Start(Creature* actor)
{
    Action::Start(actor);
    SpellEventArgs args(actor, GetTarget(), m_spellName);
    actor->OnSpellCastRequested(args);
    Finish(args.GetRefused() == 0);
}

} // namespace Corvanth::Model
