/*
 * Creates, copies and frees instances, each with its own copy of the class's field defaults.
 */
#include "script/vm/Instance.h"

#include "script/vm/Class.h"

namespace Corvanth::Script
{

Instance::Instance(VmState* vm, Class* type)
    : Collectable(OT_INSTANCE, vm), m_class(Value::FromObject(type)), m_fields(type->FieldDefaults())
{
    // Member indexes found in the class are used directly on m_fields, so both must keep the same
    // layout from here on.
    type->m_locked = true;
}

Instance* Instance::Create(VmState* vm, Class* type)
{
    return new Instance(vm, type);
}

Instance::~Instance()
{
    if (m_releaseHook)
        m_releaseHook(m_userPointer, 0);
}

Instance* Instance::Clone() const
{
    // The user pointer and hooks stay behind, so the release hook runs for the original alone.
    Instance* copy = Create(GetVm(), GetClass());
    copy->m_fields = m_fields;
    return copy;
}

void Instance::Mark(CollectionMarker& marker)
{
    marker.Mark(m_class);
    for (const Value& field : m_fields)
        marker.Mark(field);
    if (m_markHook && marker.IsEngineMark())
        m_markHook(m_userPointer);
}

void Instance::ClearReferences()
{
    // The old values are released at the end of the function, when the instance no longer refers
    // to them.
    std::vector<Value> fields = std::move(m_fields);
    m_fields.clear();
    m_class.SetNull();
}

} // namespace Corvanth::Script
