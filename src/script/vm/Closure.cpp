/*
 * Creates, copies and tears down script and native closures. A copy shares the function but gets
 * its own list of free variables and its own environment. For the collector, Mark reports what a
 * closure refers to, and ClearReferences drops those references while the function itself stays.
 */
#include "script/vm/Closure.h"

#include "script/vm/FunctionProto.h"

namespace Corvanth::Script
{

Closure::Closure(VmState* vm, FunctionProto* proto)
    : Collectable(OT_CLOSURE, vm), m_special(proto->m_flags), m_proto(Value::FromObject(proto)), m_outers(proto->m_outerCount)
{
}

Closure* Closure::Create(VmState* vm, FunctionProto* proto)
{
    return new Closure(vm, proto);
}

Closure* Closure::Copy() const
{
    Closure* copy = new Closure(GetVm(), Proto());
    copy->m_base = m_base;
    copy->m_env = m_env;
    // The constructor takes only the prototype's flags, so the kBoundEnv bit that goes with m_env
    // has to be copied.
    copy->m_special = m_special;
    copy->m_outers = m_outers;
    return copy;
}

void Closure::Mark(CollectionMarker& marker)
{
    marker.Mark(m_base);
    marker.Mark(m_env);
    for (const Value& outer : m_outers)
        marker.Mark(outer);
}

void Closure::ClearReferences()
{
    m_base.SetNull();
    m_env.SetNull();
    std::vector<Value> outers = std::move(m_outers);
    // The list keeps its length, filled with nulls, because instructions index it by slot up to
    // the prototype's m_outerCount.
    m_outers.assign(outers.size(), Value());
}

NativeClosure* NativeClosure::Create(VmState* vm, SQFUNCTION function)
{
    return new NativeClosure(vm, function);
}

NativeClosure* NativeClosure::Copy() const
{
    NativeClosure* copy = new NativeClosure(GetVm(), m_function);
    copy->m_name = m_name;
    copy->m_parameterCheck = m_parameterCheck;
    copy->m_typeMasks = m_typeMasks;
    copy->m_outers = m_outers;
    copy->m_env = m_env;
    return copy;
}

void NativeClosure::Mark(CollectionMarker& marker)
{
    marker.Mark(m_env);
    for (const Value& outer : m_outers)
        marker.Mark(outer);
}

void NativeClosure::ClearReferences()
{
    m_env.SetNull();
    std::vector<Value> outers = std::move(m_outers);
    m_outers.assign(outers.size(), Value());
}

} // namespace Corvanth::Script
