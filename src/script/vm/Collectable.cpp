#include "script/vm/Collectable.h"

#include "script/vm/VmState.h"

namespace Corvanth::Script
{

Collectable::Collectable(SQObjectType type, VmState* vm) : Object(type), m_vm(vm)
{
    m_next = vm->m_objects;
    if (m_next)
        m_next->m_prev = this;
    vm->m_objects = this;
    ++vm->m_objectCount;
}

Collectable::~Collectable()
{
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_vm->m_objects = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    --m_vm->m_objectCount;
}

} // namespace Corvanth::Script
