#pragma once
// The never-ending composite that every creature owns: orders are queued on it, and it raises
// Idle whenever it has nothing left to do. Stop on the queue itself is ignored. Collectable; main
// thread only.

#include "game/model/actions/CompositeAction.h"

namespace Corvanth::Model
{

class ActionQueue : public CompositeAction
{
public:
    ActionQueue() = default;

    Event<ActionQueue>& Idle() { return m_idle; }

    void OnExhausted() override;
    bool ShouldContinue() const override { return true; }
    // Raises Idle; when the queue runs dry again while Idle is being raised, it queues a wait of
    // 0 s instead, so that the next Update asks again rather than recursing.
    virtual void RaiseIdle(EventArgs& args);

    void Trace() override;
    std::string_view GetTypeName() const override { return "Corvanth.ActionQueue"; }
    std::size_t GetSize() const override { return sizeof(ActionQueue); }

protected:
    ~ActionQueue() override = default;

private:
    Event<ActionQueue> m_idle;
    bool m_raisingIdle = false;
};

} // namespace Corvanth::Model
