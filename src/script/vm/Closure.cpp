#include "script/vm/Closure.h"

#include "script/vm/FunctionProto.h"

namespace Corvanth::Script
{

Closure::Closure(VmState* vm, FunctionProto* proto)
    : Collectable(OT_CLOSURE, vm), m_proto(Value::FromObject(proto)), m_outers(proto->m_outerCount)
{
}

Closure* Closure::Create(VmState* vm, FunctionProto* proto)
{
    return new Closure(vm, proto);
}

void Closure::Mark(CollectionMarker& marker)
{
    marker.Mark(m_base);
    for (const Value& outer : m_outers)
        marker.Mark(outer);
}

void Closure::ClearReferences()
{
    m_base.SetNull();
    std::vector<Value> outers = std::move(m_outers);
    m_outers.assign(outers.size(), Value());
}

NativeClosure* NativeClosure::Create(VmState* vm, SQFUNCTION function)
{
    return new NativeClosure(vm, function);
}

void NativeClosure::Mark(CollectionMarker& marker)
{
    for (const Value& outer : m_outers)
        marker.Mark(outer);
}

void NativeClosure::ClearReferences()
{
    std::vector<Value> outers = std::move(m_outers);
    m_outers.assign(outers.size(), Value());
}

} // namespace Corvanth::Script
