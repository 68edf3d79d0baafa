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
    SelectedActionEventArgs(Creature* creature, std::string actionName, ActionTarget* target)
        : m_creature(creature), m_actionName(std::move(actionName)), m_target(target)
    {
    }

    Creature* GetCreature() const { return m_creature; }
    const std::string& GetActionName() const { return m_actionName; }
    ActionTarget* GetTarget() const { return m_target; }
    bool IsFailed() const { return m_failed; }
    void SetFailed() { m_failed = true; }

private:
    Creature* m_creature;
    std::string m_actionName;
    ActionTarget* m_target;
    bool m_failed = false;
};

} // namespace Corvanth::Model
