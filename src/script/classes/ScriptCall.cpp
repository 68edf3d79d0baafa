/*
 * Calls script closures from engine code and puts the VM stack back in order afterwards.
 * CallFunction pushes the root table, lets CallMethod do the lookup and the call on it, then takes
 * the table out again.
 */
#include "script/classes/ScriptCall.h"

#include "core/GC.h"
#include "script/machine/ScriptError.h"

#include <stdexcept>

namespace Corvanth::Script
{

SQRESULT ScriptCall::CallMethod(HSQUIRRELVM vm, std::u16string_view methodName, bool wantResult)
{
    sq_pushstring(vm, methodName.data(), static_cast<SQInteger>(methodName.size()));
    if (sq_get(vm, -2) < 0)
    {
        if (m_noThrow)
            return -1;
        throw std::invalid_argument("Method not found.");
    }
    const SQInteger closureTop = sq_gettop(vm);
    try
    {
        // The object, below the closure, is pushed again as the call's "this"; hence 1 + Count()
        // parameters.
        sq_push(vm, -2);
        m_arguments.PushAll(vm);
    }
    catch (...)
    {
        // An argument that cannot be pushed leaves the stack as the call found it.
        sq_settop(vm, closureTop - 1);
        throw;
    }
    const SQRESULT result = sq_call(vm, 1 + m_arguments.Count(), wantResult ? SQTrue : SQFalse, SQTrue);
    if (result < 0)
    {
        // The failed call has already taken its parameters off; the closure is left.
        sq_pop(vm, 1);
        if (m_noThrow)
            return result;
        throw ScriptError("Method call failed.");
    }
    // With a result the stack ends in object, closure, result, so the closure is at -2; without
    // one it is on top.
    sq_remove(vm, wantResult ? -2 : -1);
    return 0;
}

SQRESULT ScriptCall::CallFunction(HSQUIRRELVM vm, std::u16string_view functionName, bool wantResult)
{
    sq_pushroottable(vm);
    SQRESULT result = 0;
    try
    {
        result = CallMethod(vm, functionName, wantResult);
    }
    catch (...)
    {
        // CallMethod has removed its own entries before throwing, so the root table is on top.
        sq_remove(vm, -1);
        throw;
    }
    sq_remove(vm, result == 0 && wantResult ? -2 : -1);
    return result;
}

void ScriptCall::Trace()
{
    GC::TraceMember(m_arguments);
}

} // namespace Corvanth::Script
