/*
 * Registers native functions as named closures in a script table and gives native code short ways
 * to return a value, raise an error or read a number.
 */
#include "script/vm/LibrarySupport.h"

#include "script/vm/String.h"
#include "script/vm/Table.h"

namespace Corvanth::Script
{

void RegisterFunctions(VmState* vm, const Value& table, const NativeFunction* functions, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        sq_newclosure(vm, functions[i].function, 0);
        sq_setparamscheck(vm, functions[i].parameterCheck, functions[i].typeMask);
        sq_setnativeclosurename(vm, -1, functions[i].name);
        table.AsTable()->Slots().Insert(String::Make(functions[i].name), *vm->StackAt(-1));
        sq_pop(vm, 1);
    }
}

SQInteger Return(VmState* vm, const Value& value)
{
    vm->Push(value);
    return 1;
}

SQInteger ThrowText(VmState* vm, std::u16string_view message)
{
    vm->Fail(message);
    return SQ_ERROR;
}

float FloatArgument(VmState* vm, SQInteger index)
{
    const Value& value = Argument(vm, index);
    // An integer is converted here and any other type is read as a float, so the caller's type
    // mask must admit numbers only.
    return value._type == OT_INTEGER ? static_cast<float>(value.AsInteger()) : value.AsFloat();
}

} // namespace Corvanth::Script
