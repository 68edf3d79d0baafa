// The math library: the usual functions over 32-bit floats, and a 15-bit random generator.

#include "script/vm/LibrarySupport.h"
#include "script/vm/String.h"
#include "script/vm/Table.h"

#include <cmath>
#include <cstdlib>

namespace Corvanth::Script
{

namespace
{

// Taking the function as a template argument gives each instantiation its own native entry point,
// so one body serves functions from sqrt to fabs. Index 2 is the first script argument, since
// index 1 holds this.
template <float (*Function)(float)>
SQInteger Unary(VmState* vm)
{
    return Return(vm, Value::Float(Function(FloatArgument(vm, 2))));
}

// These wrappers pin down the float overload of each standard function, which gives Unary one
// unambiguous address to take.
float Sqrt(float x) { return std::sqrt(x); }
float Sin(float x) { return std::sin(x); }
float Cos(float x) { return std::cos(x); }
float Tan(float x) { return std::tan(x); }
float Asin(float x) { return std::asin(x); }
float Acos(float x) { return std::acos(x); }
float Atan(float x) { return std::atan(x); }
float Exp(float x) { return std::exp(x); }
float Log(float x) { return std::log(x); }
float Log10(float x) { return std::log10(x); }
float Floor(float x) { return std::floor(x); }
float Ceil(float x) { return std::ceil(x); }
float Fabs(float x) { return std::fabs(x); }

SQInteger Abs(VmState* vm)
{
    const Value& value = Argument(vm, 2);
    if (value._type == OT_INTEGER)
    {
        SQInteger x = value.AsInteger();
        // Negating through unsigned arithmetic wraps instead of overflowing: with 32-bit integers
        // -5 gives 5, while -2147483648 has no positive counterpart and comes back unchanged.
        return Return(vm, Value::Integer(x < 0 ? static_cast<SQInteger>(0u - static_cast<std::uint32_t>(x)) : x));
    }
    return Return(vm, Value::Float(std::fabs(value.AsFloat())));
}

SQInteger Atan2(VmState* vm)
{
    return Return(vm, Value::Float(std::atan2(FloatArgument(vm, 2), FloatArgument(vm, 3))));
}

SQInteger Pow(VmState* vm)
{
    return Return(vm, Value::Float(std::pow(FloatArgument(vm, 2), FloatArgument(vm, 3))));
}

// The classic linear congruential generator with 15-bit results, seeded by srand.
SQInteger Rand(VmState* vm)
{
    // After srand(1) the state becomes 214013 + 2531011 = 2745024, and shifting it right by 16
    // bits returns 41.
    vm->m_randomState = vm->m_randomState * 214013u + 2531011u;
    return Return(vm, Value::Integer(static_cast<SQInteger>((vm->m_randomState >> 16) & 0x7FFF)));
}

SQInteger Srand(VmState* vm)
{
    const Value& seed = Argument(vm, 2);
    SQInteger value = seed._type == OT_FLOAT ? FloatToInteger(seed.AsFloat()) : seed.AsInteger();
    vm->m_randomState = static_cast<std::uint32_t>(value);
    // Returning 0 tells the VM that no result was pushed.
    return 0;
}

} // namespace

SQRESULT sqstd_register_mathlib(HSQUIRRELVM v)
{
    Value* target = v->StackAt(-1);
    if (!target || target->_type != OT_TABLE)
        return v->Fail(u"the target is not a table"), SQ_ERROR;
    // The counts include this, so 2 means one script argument. The masks follow the same order:
    // the dot lets this be any type and each n asks for an integer or float.
    static const NativeFunction functions[] = {
        {u"abs", Abs, 2, u".n"},
        {u"fabs", Unary<Fabs>, 2, u".n"},
        {u"sqrt", Unary<Sqrt>, 2, u".n"},
        {u"sin", Unary<Sin>, 2, u".n"},
        {u"cos", Unary<Cos>, 2, u".n"},
        {u"tan", Unary<Tan>, 2, u".n"},
        {u"asin", Unary<Asin>, 2, u".n"},
        {u"acos", Unary<Acos>, 2, u".n"},
        {u"atan", Unary<Atan>, 2, u".n"},
        {u"atan2", Atan2, 3, u".nn"},
        {u"pow", Pow, 3, u".nn"},
        {u"exp", Unary<Exp>, 2, u".n"},
        {u"log", Unary<Log>, 2, u".n"},
        {u"log10", Unary<Log10>, 2, u".n"},
        {u"floor", Unary<Floor>, 2, u".n"},
        {u"ceil", Unary<Ceil>, 2, u".n"},
        {u"rand", Rand, 1, nullptr},
        {u"srand", Srand, 2, u".n"},
    };
    // The copy holds the table apart from its stack slot while registration pushes and pops
    // closures above it; the caller's table is still on top afterwards.
    Value table = *target;
    RegisterFunctions(v, table, functions, std::size(functions));
    table.AsTable()->Slots().Insert(String::Make(u"PI"), Value::Float(3.14159265358979323846f));
    table.AsTable()->Slots().Insert(String::Make(u"RAND_MAX"), Value::Integer(0x7FFF));
    return SQ_OK;
}

} // namespace Corvanth::Script
