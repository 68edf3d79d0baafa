#pragma once
// Script closures (a compiled function with captured free variables) and native closures (a C
// function with its parameter check and free variables).

#include "script/vm/Collectable.h"

#include <string>
#include <vector>

namespace Corvanth::Script
{

using SQFUNCTION = SQInteger (*)(VmState* vm);

class Closure : public Collectable
{
public:
    static Closure* Create(VmState* vm, FunctionProto* proto);

    FunctionProto* Proto() const { return m_proto.AsProto(); }
    std::vector<Value>& Outers() { return m_outers; }
    // The base class of the class the closure became a method of, for `base`.
    Value m_base;
    // The environment bindenv gave: the this of every call when set.
    Value m_env;
    // Not 0 when a call needs more than a plain frame: variable arguments, a generator or an
    // environment. One test on the call path.
    std::uint8_t m_special = 0;
    // The bit of m_special beside the prototype's flags.
    static constexpr std::uint8_t kBoundEnv = 0x80;

    // A copy with the same function and free variables.
    Closure* Copy() const;

    void Mark(CollectionMarker& marker) override;
    void ClearReferences() override;

private:
    Closure(VmState* vm, FunctionProto* proto);

    Value m_proto;
    std::vector<Value> m_outers;
};

class NativeClosure : public Collectable
{
public:
    static NativeClosure* Create(VmState* vm, SQFUNCTION function);

    SQFUNCTION m_function;
    std::u16string m_name;
    // 0: no check; n > 0: exactly n parameters; n < 0: at least -n.
    SQInteger m_parameterCheck = 0;
    // One bit set per accepted type for each parameter, this first.
    std::vector<std::uint32_t> m_typeMasks;
    std::vector<Value> m_outers;
    Value m_env;

    NativeClosure* Copy() const;

    void Mark(CollectionMarker& marker) override;
    void ClearReferences() override;

private:
    NativeClosure(VmState* vm, SQFUNCTION function) : Collectable(OT_NATIVECLOSURE, vm), m_function(function) {}
};

} // namespace Corvanth::Script
