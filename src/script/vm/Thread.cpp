/*
 * Lets the collector mark a thread's function and saved frames, or drop both through
 * ClearReferences.
 */
#include "script/vm/Thread.h"

namespace Corvanth::Script
{

Thread* Thread::Create(VmState* vm, const Value& function)
{
    return new Thread(vm, function);
}

void Thread::Mark(CollectionMarker& marker)
{
    marker.Mark(m_function);
    m_saved.Mark(marker);
}

void Thread::ClearReferences()
{
    m_function.SetNull();
    m_saved.Clear();
}

} // namespace Corvanth::Script
