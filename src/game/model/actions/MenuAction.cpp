/*
 * Turns a click on a target into an order for a creature. Each entry judges a target by the kind
 * of sprite behind it and builds a new action that is returned unstarted. InvokeIfTargetable is
 * the checked way in: it runs CanInvoke first and only then asks the entry for its action. The
 * entries keep no state of their own, so everything they decide on comes in through the arguments.
 */
#include "MenuAction.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "game/model/actions/ActionPlan.h"
#include "game/model/actions/AttackAction.h"
#include "game/model/actions/CreatureTargetAction.h"
#include "game/model/actions/MoveToAction.h"
#include "game/model/creatures/Creature.h"
#include "world/spaces/ActionTarget.h"
#include "world/sprites/Object.h"
#include "world/sprites/Portal.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth::Model
{

namespace
{

Creature* TargetCreature(ActionTarget* target)
{
    // The cast gives null both for a target without a sprite and for a sprite of another kind, so
    // callers need one test only.
    return dynamic_cast<Creature*>(target->GetSprite());
}

bool IsHeld(const std::vector<std::string>& heldInputs, const char* input)
{
    return std::find(heldInputs.begin(), heldInputs.end(), input) != heldInputs.end();
}

// Entries are only created for targets they are enabled for, which have these sprites.
template <typename T>
T* Require(T* sprite)
{
    // Guards a CreateAction called without the enabled check, for example Attack on a bare tile,
    // before a null sprite reaches the new action.
    if (sprite == nullptr)
        ThrowNullPointerException("##variable");
    return sprite;
}

} // namespace

std::vector<MenuAction*> MenuAction::CreateEntries()
{
    return {GC::New<GetDetailsMenuAction>(), GC::New<MoveMenuAction>(), GC::New<PickUpMenuAction>(),
            GC::New<AttackMenuAction>(), GC::New<ConverseMenuAction>()};
}

bool GetDetailsMenuAction::IsEnabled(Creature*, ActionTarget* target) const
{
    return TargetCreature(target) != nullptr;
}

Action* GetDetailsMenuAction::CreateAction(ActionTarget* target, const std::vector<std::string>&) const
{
    return GC::New<GetDetailsAction>(Require(TargetCreature(target)));
}

Action* MoveMenuAction::CreateAction(ActionTarget* target, const std::vector<std::string>& heldInputs) const
{
    // Tested before the creature case, so holding the input keeps the actor in place whatever the
    // target is. The false makes the turn immediate instead of waiting for the next animation
    // step.
    if (IsHeld(heldInputs, kDontMove))
        return GC::New<CreatureTargetAction>(target, false);
    if (TargetCreature(target) != nullptr)
        return GC::New<ActionPlan>(GC::New<RouteTarget>(target), false);
    // Range 0 with approachOnly set: the walk aims at the tile itself but accepts a route that
    // ends nearer when the tile cannot be reached.
    return GC::New<MoveToAction>(GC::New<RouteTarget>(target), 0.0f, false, false, false, true, false);
}

bool PickUpMenuAction::IsEnabled(Creature*, ActionTarget* target) const
{
    Sprite* sprite = target->GetSprite();
    return dynamic_cast<Object*>(sprite) != nullptr || dynamic_cast<Portal*>(sprite) != nullptr;
}

Action* PickUpMenuAction::CreateAction(ActionTarget* target, const std::vector<std::string>&) const
{
    return GC::New<PickUpAction>(Require(target->GetSprite()));
}

bool AttackMenuAction::IsEnabled(Creature* actor, ActionTarget* target) const
{
    Creature* creature = TargetCreature(target);
    // The null test must stay first, since the later ones call into the creature. Comparing with
    // the actor stops a creature from attacking itself.
    return creature != nullptr && creature != actor && !creature->IsLocallyFriendly() && !creature->IsDead();
}

Action* AttackMenuAction::CreateAction(ActionTarget* target, const std::vector<std::string>& heldInputs) const
{
    return GC::New<AttackAction>(Require(TargetCreature(target)), IsHeld(heldInputs, kDontMove));
}

bool ConverseMenuAction::IsEnabled(Creature*, ActionTarget* target) const
{
    Creature* creature = TargetCreature(target);
    return creature != nullptr && creature->IsLocallyFriendly() && creature->HoldsConversation() &&
           !creature->IsDead();
}

Action* ConverseMenuAction::CreateAction(ActionTarget* target, const std::vector<std::string>&) const
{
    return GC::New<ConverseAction>(Require(TargetCreature(target)));
}

bool CanInvoke(ActionTarget* target, Creature* actor, MenuAction* entry)
{
    if (actor == nullptr || target == nullptr)
        ThrowNullPointerException("##variable");
    // The targeting test comes first, so even Move, which is enabled for everything, is refused on
    // a target that targets nothing.
    return target->IsTargeting() && entry->IsEnabled(actor, target);
}

Action* InvokeIfTargetable(Creature* actor, const std::vector<std::string>& heldInputs, ActionTarget* target,
                           MenuAction* entry)
{
    if (!CanInvoke(target, actor, entry))
        throw std::runtime_error("target: CanTarget(target) = false");
    return entry->CreateAction(target, heldInputs);
}

} // namespace Corvanth::Model
