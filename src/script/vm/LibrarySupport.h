#pragma once
// Small helpers the native libraries share: argument access and registration into a table.

#include "script/vm/Squirrel.h"

#include <string>

namespace Corvanth::Script
{

struct NativeFunction
{
    const char16_t* name;
    SQFUNCTION function;
    SQInteger parameterCheck;
    const char16_t* typeMask;
};

// Adds each function to the table value.
void RegisterFunctions(VmState* vm, const Value& table, const NativeFunction* functions, std::size_t count);

// The argument at the 1-based index (1 is this).
inline Value& Argument(VmState* vm, SQInteger index)
{
    return vm->m_stack[vm->m_stackBase + index - 1];
}
inline SQInteger ArgumentCount(VmState* vm)
{
    return vm->Top();
}
// Pushes a result and returns 1, the native convention for "one result".
SQInteger Return(VmState* vm, const Value& value);
SQInteger ThrowText(VmState* vm, std::u16string_view message);
// The number argument as a float.
float FloatArgument(VmState* vm, SQInteger index);

} // namespace Corvanth::Script
