/*
 * Turns a call that is about to start into a suspended one, and passes the collector's requests on
 * to the saved frames. Resume later puts those frames back on the VM's stack.
 */
#include "script/vm/Generator.h"

namespace Corvanth::Script
{

Generator* Generator::Create(VmState* vm, Closure* closure, std::int32_t callee)
{
    Generator* generator = new Generator(vm);
    FunctionProto* proto = closure->Proto();
    std::vector<Value>& stack = generator->m_saved.stack;
    for (std::int32_t i = callee; i < vm->m_top; ++i)
        stack.push_back(std::move(vm->m_stack[i]));
    // Both code pointers start at the first instruction. Base 1 is relative to the saved stack,
    // where slot 0 is the callee and slot 1 is this.
    generator->m_saved.frames.push_back(
        {closure, proto->m_code.data(), proto->m_code.data(), proto->m_constants.data(), 1, false});
    return generator;
}

void Generator::Mark(CollectionMarker& marker)
{
    m_saved.Mark(marker);
}

void Generator::ClearReferences()
{
    m_saved.Clear();
}

} // namespace Corvanth::Script
