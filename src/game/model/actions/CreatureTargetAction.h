#pragma once
// Turns the actor toward its target and succeeds in the same call; with applyLater the facing
// waits for the actor's next animation step. Collectable; main thread only.

#include "game/model/actions/Action.h"

namespace Corvanth
{
class ActionTarget;
}

namespace Corvanth::Model
{

class CreatureTargetAction : public Action
{
public:
    // A null target throws the argument-null error.
    CreatureTargetAction(ActionTarget* target, bool applyLater);

    void Start(Creature* actor) override;

    ActionTarget* GetTarget() const { return m_target; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.CreatureTargetAction"; }
    std::size_t GetSize() const override { return sizeof(CreatureTargetAction); }

protected:
    ~CreatureTargetAction() override = default;

private:
    ActionTarget* m_target;
    bool m_applyLater;
};

} // namespace Corvanth::Model
