#include "SpellCastPlan.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/NativeFileSystem.h"
#include "game/model/actions/AnimationRequestAction.h"
#include "game/model/actions/CastSpellAction.h"
#include "game/model/actions/CreatureTargetAction.h"
#include "game/model/creatures/Creature.h"
#include "world/spaces/ActionTarget.h"

namespace Corvanth::Model
{

namespace
{

constexpr const char* kCastingState = "casting";
constexpr std::int32_t kCastingKind = 1;

// The spell's data from the storage of the actor's data, or null. The name may come from the
// server, so one that would leave the data folder is never looked up.
StorageObject* FindSpell(Creature* actor, const std::string& spellName)
{
    StorageObject* data = actor->GetTemplate();
    ObjectStorage* storage = data != nullptr ? data->GetStorage() : nullptr;
    if (storage == nullptr || spellName.empty() || !IsSafeRelativePath(spellName) ||
        !storage->Exists(spellName))
        return nullptr;
    return storage->Get(spellName);
}

} // namespace

SpellCastPlan::SpellCastPlan(ActionTarget* target, std::string spellName)
    : m_target(target != nullptr ? target : GC::New<RouteTarget>()), m_spellName(std::move(spellName))
{
}

void SpellCastPlan::Start(Creature* actor)
{
    if (actor == nullptr)
        ThrowNullPointerException("##variable");
    StorageObject* spell = FindSpell(actor, m_spellName);
    if (spell == nullptr)
    {
        // The plan runs inside the frame loop: a spell the data does not have fails the order
        // instead of unwinding through the loop.
        Console::WriteLine(("Spell not found: " + m_spellName).c_str());
        Action::Start(actor);
        Fail();
        return;
    }
    if (spell->GetString("Class") == "Spell")
    {
        AddSubAction(GC::New<AnimationRequestAction>(kCastingState, kCastingKind));
        AddSubAction(GC::New<CastEffectAction>());
    }
    AddSubAction(GC::New<CreatureTargetAction>(m_target, true));
    AddSubAction(GC::New<CastSpellAction>(m_target, m_spellName));
    CompositeAction::Start(actor);
}

void SpellCastPlan::Trace()
{
    CompositeAction::Trace();
    GC::AddRoot(m_target);
}

} // namespace Corvanth::Model
