#pragma once
// A call from engine code into a script: arguments, a method looked up by name on the object on
// top of the VM stack, and a choice between exceptions and negative results. Main thread.

#include "core/GCObject.h"
#include "script/values/ScriptValue.h"
#include "script/vm/Squirrel.h"

#include <string>

namespace Corvanth::Script
{

class ScriptCall : public virtual Traceable
{
public:
    ScriptCall() = default;
    virtual ~ScriptCall() = default;

    void SetNoThrow(bool noThrow) { m_noThrow = noThrow; }
    ScriptArguments& Arguments() { return m_arguments; }

    // The object stays on the stack; after a call with a result, the result is above it.
    // 0 on success; with no-throw, -1 for a missing method and the VM's result for a failed call.
    SQRESULT CallMethod(HSQUIRRELVM vm, std::u16string_view methodName, bool wantResult);
    SQRESULT Construct(HSQUIRRELVM vm) { return CallMethod(vm, u"constructor", false); }
    // A function of the root table; the root table is gone from the stack however it ends.
    SQRESULT CallFunction(HSQUIRRELVM vm, std::u16string_view functionName, bool wantResult);

    void Trace() override;

private:
    bool m_noThrow = false;
    ScriptArguments m_arguments;
};

} // namespace Corvanth::Script
