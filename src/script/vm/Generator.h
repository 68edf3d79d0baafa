#pragma once
// A generator: the suspended call of a function that yields. Calling such a function makes one
// without running it; each resume runs it to its next yield; once it returns it is dead.

#include "script/vm/VmState.h"

namespace Corvanth::Script
{

class Generator : public Collectable
{
public:
    enum class State
    {
        Suspended,
        Running,
        Dead,
    };

    // Takes the callee slot and arguments from callee up to the top of the VM's stack.
    static Generator* Create(VmState* vm, Closure* closure, std::int32_t callee);

    State m_state = State::Suspended;
    SuspendedFrames m_saved;

    void Mark(CollectionMarker& marker) override;
    void ClearReferences() override;

private:
    explicit Generator(VmState* vm) : Collectable(OT_GENERATOR, vm) {}
};

} // namespace Corvanth::Script
