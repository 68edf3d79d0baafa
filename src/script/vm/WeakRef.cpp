/*
 * Keeps the link between an object and its weak reference two-way and non-owning: whichever side
 * goes first clears the other's pointer, so neither is left dangling.
 */
#include "script/vm/WeakRef.h"

namespace Corvanth::Script
{

// The caller must know that a weak reference exists, as m_weakRef is dereferenced unchecked.
void Object::DetachWeakRef()
{
    m_weakRef->m_target = nullptr;
    m_weakRef = nullptr;
}

Value WeakRef::Of(const Value& value)
{
    if (!IsCounted(value._type))
        return value;
    Object* target = value.AsObject();
    if (!target->m_weakRef)
        target->m_weakRef = new WeakRef(target);
    return Value::FromObject(target->m_weakRef);
}

WeakRef::~WeakRef()
{
    if (m_target)
        m_target->m_weakRef = nullptr;
}

Value WeakRef::Target() const
{
    return m_target ? Value::FromObject(m_target) : Value();
}

Value WeakTarget(const SQObject& weakRef)
{
    return static_cast<const WeakRef*>(weakRef._unVal.pObject)->Target();
}

} // namespace Corvanth::Script
