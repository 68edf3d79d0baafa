#pragma once
// A script thread: a function run as a coroutine. call starts it, suspend inside it hands a
// value back to the caller, wakeup goes on from there; when the function returns the thread is
// idle again.

#include "script/vm/VmState.h"

namespace Corvanth::Script
{

class Thread : public Collectable
{
public:
    enum class State
    {
        Idle,
        Running,
        Suspended,
    };

    static Thread* Create(VmState* vm, const Value& function);

    Value m_function;
    State m_state = State::Idle;
    SuspendedFrames m_saved;
    // Where the thread's frames start while it runs, and the native nesting of a call made
    // straight from them.
    std::int32_t m_entryFrame = 0;
    std::int32_t m_entryNesting = 0;

    void Mark(CollectionMarker& marker) override;
    void ClearReferences() override;

private:
    Thread(VmState* vm, const Value& function) : Collectable(OT_THREAD, vm), m_function(function) {}
};

} // namespace Corvanth::Script
