#pragma once
// An action that runs its sub-actions one after another; the front one is running. A failed
// sub-action fails the whole and drops those behind it; a cancelled one only moves on, unless the
// composite itself is stopping. Collectable; main thread only.

#include "game/model/actions/Action.h"

#include <cstddef>
#include <vector>

namespace Corvanth::Model
{

class CompositeAction : public Action
{
public:
    CompositeAction() = default;

    // A null actor throws NullPointerException; starts the first sub-action.
    void Start(Creature* actor) override;
    // Forwarded to the running sub-action.
    void Update(float timeStep) override;
    // Ignored unless interruptible; otherwise the running sub-action is stopped and the composite
    // ends as cancelled once it has (at once when there is none).
    void Stop() override;

    virtual bool IsInterruptible() const { return m_interruptible; }
    // The list ran out and the composite is not to complete; nothing in the base.
    virtual void OnExhausted();
    // True keeps the composite running when its list runs out.
    virtual bool ShouldContinue() const { return false; }

    // Appends; a running composite with nothing to do starts it at once.
    void AddSubAction(Action* action);
    // Interrupts first, so the new action waits behind a running one that is still ending.
    void ReplaceSubActions(Action* action);
    // Drops every queued sub-action behind the front one, then stops the front one if started.
    void Interrupt();
    Action* GetCurrent() const { return m_subActions.empty() ? nullptr : m_subActions.front(); }
    bool IsEmpty() const { return m_subActions.empty(); }
    std::size_t GetSubActionCount() const { return m_subActions.size(); }
    void SetInterruptible() { m_interruptible = true; }

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.CompositeAction"; }
    std::size_t GetSize() const override { return sizeof(CompositeAction); }

protected:
    ~CompositeAction() override = default;

    void StartNext();
    void OnSubActionCompleted(ActionEventArgs& args);

private:
    void EndOrContinue(ActionResult result);

    // Short, front first; a vector, since a deque allocates its first block on construction and
    // a composite is made for every order.
    std::vector<Action*> m_subActions;
    bool m_interruptible = false;
    bool m_aborting = false;
};

} // namespace Corvanth::Model
