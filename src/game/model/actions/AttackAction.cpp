/*
 * Builds orders as lists of sub-actions that CompositeAction runs in turn: approach or turn first,
 * then the request to the server. The attack fills its list in Start, because the choice depends
 * on the actor's weapon; the other orders know their steps at construction. A failing step drops
 * the rest, so a refused animation request means that no attack command is sent.
 */
#include "AttackAction.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/StorageObject.h"
#include "game/model/actions/AnimationRequestAction.h"
#include "game/model/actions/CommandAction.h"
#include "game/model/actions/CreatureTargetAction.h"
#include "game/model/actions/WaitAction.h"
#include "game/model/creatures/Creature.h"
#include "game/model/items/ItemData.h"
#include "world/spaces/ActionTarget.h"

namespace Corvanth::Model
{

namespace
{

constexpr const char* kAttackingState = "attacking";
constexpr std::int32_t kAttackKind = 0;

// Returns its argument, so an initializer list can reject null before the member is set.
template <typename T>
T* Checked(T* target)
{
    if (target == nullptr)
        ThrowNullPointerException("##variable");
    return target;
}

// No weapon, or one without a storage object, counts as a melee attack.
bool FiresProjectiles(Creature* actor)
{
    ItemData* weapon = actor->GetEquippedItemData("Weapon");
    return weapon != nullptr && weapon->GetStorageObject() != nullptr &&
           weapon->GetStorageObject()->GetBoolean("Fires Projectiles");
}

} // namespace

AttackAction::AttackAction(Creature* target, bool holdPosition)
    : m_target(Checked(target)), m_holdPosition(holdPosition)
{
}

void AttackAction::Start(Creature* actor)
{
    // Checked here because the weapon lookup uses the actor before the base Start can check it.
    if (actor == nullptr)
        ThrowNullPointerException("##variable");
    if (FiresProjectiles(actor))
    {
        if (m_holdPosition)
            AddSubAction(GC::New<CreatureTargetAction>(GC::New<RouteTarget>(m_target), false));
        else
            AddSubAction(GC::New<ActionPlan>(GC::New<RouteTarget>(m_target), true));
        AddSubAction(GC::New<AnimationRequestAction>(kAttackingState, kAttackKind));
        AddSubAction(GC::New<RangedAttackCommand>(m_target));
    }
    else
    {
        // A blow needs the target next to the actor, whatever holdPosition says.
        AddSubAction(GC::New<ActionPlan>(GC::New<RouteTarget>(m_target), false));
        AddSubAction(GC::New<AnimationRequestAction>(kAttackingState, kAttackKind));
        AddSubAction(GC::New<MeleeAttackCommand>(m_target));
    }
    // Comes last, because the base starts the first sub-action at once and would complete an empty
    // list as succeeded.
    CompositeAction::Start(actor);
}

bool AttackAction::IsSameAs(Action* other) const
{
    // The cast gives null for a null argument or another kind of action, so both compare as
    // different; holdPosition is not compared.
    const auto* attack = dynamic_cast<const AttackAction*>(other);
    return attack != nullptr && attack->m_target == m_target;
}

void AttackAction::Trace()
{
    CompositeAction::Trace();
    GC::AddRoot(m_target);
}

PickUpAction::PickUpAction(Sprite* target) : m_target(Checked(target))
{
    AddSubAction(GC::New<ActionPlan>(GC::New<RouteTarget>(target), false));
    AddSubAction(GC::New<PickUpCommand>(target));
}

bool PickUpAction::IsSameAs(Action* other) const
{
    const auto* pickUp = dynamic_cast<const PickUpAction*>(other);
    return pickUp != nullptr && pickUp->m_target == m_target;
}

void PickUpAction::Trace()
{
    CompositeAction::Trace();
    GC::AddRoot(m_target);
}

ConverseAction::ConverseAction(Creature* creature)
{
    Checked(creature);
    AddSubAction(GC::New<ActionPlan>(GC::New<RouteTarget>(creature), false));
    AddSubAction(GC::New<ServerCommandAction>(creature));
    AddSubAction(GC::New<WaitAction>(kPauseSeconds));
}

// For a creature that is not a player the actor still turns, then the command fails and the order
// with it.
GetDetailsAction::GetDetailsAction(Creature* creature)
{
    Checked(creature);
    AddSubAction(GC::New<CreatureTargetAction>(GC::New<RouteTarget>(creature), false));
    AddSubAction(GC::New<PlayerCommandAction>(creature));
}

} // namespace Corvanth::Model
