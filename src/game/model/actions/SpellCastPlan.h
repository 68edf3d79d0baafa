#pragma once
// A cast as the player orders it: for a spell, the casting animation and effect first; then the
// actor turns toward the target on its next animation step and the cast is announced. Every step
// completes inside its Start, so a whole plan runs within one call unless the animation is
// refused. It cannot be stopped. Collectable; main thread only.

#include "game/model/actions/CompositeAction.h"

#include <string>

namespace Corvanth
{
class ActionTarget;
}

namespace Corvanth::Model
{

class SpellCastPlan : public CompositeAction
{
public:
    SpellCastPlan(ActionTarget* target, std::string spellName);

    // A null actor throws the argument-null error. A spell the data does not have fails the plan
    // with one line on standard error ("Spell not found: <name>").
    void Start(Creature* actor) override;

    ActionTarget* GetTarget() const { return m_target; }
    const std::string& GetSpellName() const { return m_spellName; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.SpellCastPlan"; }
    std::size_t GetSize() const override { return sizeof(SpellCastPlan); }

protected:
    ~SpellCastPlan() override = default;

private:
    ActionTarget* m_target;
    std::string m_spellName;
};

} // namespace Corvanth::Model
