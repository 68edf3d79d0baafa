/*
 * Both guards record the stack top when constructed and later work from that number, so they must
 * be created before the operations they cover. One throws on a mismatch, the other repairs it.
 */
#include "script/machine/ScriptStackGuards.h"

#include "core/Exceptions.h"

#include <exception>
#include <stdexcept>

namespace Corvanth::Script
{

ScriptStackCheck::ScriptStackCheck(HSQUIRRELVM vm, SQInteger expectedChange)
    : ScriptStackCheck(vm, expectedChange, false)
{
}

ScriptStackCheck::ScriptStackCheck(HSQUIRRELVM vm, SQInteger expectedChange, bool checkOnExit)
    : m_checkOnExit(checkOnExit), m_expectedChange(expectedChange), m_top(0), m_vm(vm)
{
    if (vm == nullptr)
        ThrowNullPointerException("##variable");
    m_top = sq_gettop(vm);
}

// Destructors are noexcept by default, so without noexcept(false) a throw from Check would end the
// process.
ScriptStackCheck::~ScriptStackCheck() noexcept(false)
{
    // Never from an unwinding scope: a second exception would end the process.
    if (m_checkOnExit && std::uncaught_exceptions() == 0)
        Check();
}

void ScriptStackCheck::Check() const
{
    // With a recorded top of 5 and an expected change of 1, only a top of 6 passes.
    if (sq_gettop(m_vm) - m_top != m_expectedChange)
        throw std::runtime_error("Unexpected Squirrel stack level change.");
}

ScriptStackRestore::ScriptStackRestore(HSQUIRRELVM vm) : ScriptStackRestore(vm, 0) {}

ScriptStackRestore::ScriptStackRestore(HSQUIRRELVM vm, SQInteger offset) : m_offset(offset), m_top(0), m_vm(vm)
{
    if (vm == nullptr)
        ThrowNullPointerException("##variable");
    m_top = sq_gettop(vm);
}

ScriptStackRestore::~ScriptStackRestore()
{
    const SQInteger target = m_top + m_offset;
    while (sq_gettop(m_vm) < target)
    {
        const SQInteger before = sq_gettop(m_vm);
        sq_pushnull(m_vm);
        // A push that does not raise the top ends the padding, so the destructor cannot loop
        // forever.
        if (sq_gettop(m_vm) == before)
            break;
    }
    sq_settop(m_vm, target);
}

} // namespace Corvanth::Script
