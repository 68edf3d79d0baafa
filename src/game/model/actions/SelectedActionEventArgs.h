#pragma once
// Asks the handlers of a creature to turn its selected action into an order on a target; a
// handler that refuses sets the failed flag. Main thread only.

#include "core/EventArgs.h"

#include <string>

namespace Corvanth
{
class ActionTarget;
}

namespace Corvanth::Model
{

class Creature;

class SelectedActionEventArgs : public EventArgs
{
public:
    // repeated: the press is offered again rather than fresh; targetsSelf: the press aims the
    // action at the actor itself.
    SelectedActionEventArgs(Creature* creature, std::string actionName, ActionTarget* target,
                            bool repeated = false, bool targetsSelf = false)
        : m_creature(creature), m_actionName(std::move(actionName)), m_target(target), m_repeated(repeated),
          m_targetsSelf(targetsSelf)
    {
    }

    Creature* GetCreature() const { return m_creature; }
    const std::string& GetActionName() const { return m_actionName; }
    ActionTarget* GetTarget() const { return m_target; }
    // A handler may aim the action elsewhere (at the actor, for a self-targeted press).
    void SetTarget(ActionTarget* target) { m_target = target; }
    bool IsRepeated() const { return m_repeated; }
    bool IsTargetingSelf() const { return m_targetsSelf; }
    bool IsFailed() const { return m_failed; }
    void SetFailed() { m_failed = true; }

private:
    Creature* m_creature;
    std::string m_actionName;
    ActionTarget* m_target;
    bool m_repeated;
    bool m_targetsSelf;
    bool m_failed = false;
};

} // namespace Corvanth::Model
