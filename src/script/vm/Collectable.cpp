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

void Collectable::Destroy()
{
    // A weak reference gives null from the moment the object dies: the queue may free it later.
    if (HasWeakRef())
        DetachWeakRef();
    VmState* vm = m_vm;
    vm->m_pendingFrees.push_back(this);
    if (vm->m_freeing)
        return;
    vm->m_freeing = true;
    while (!vm->m_pendingFrees.empty())
    {
        Collectable* object = vm->m_pendingFrees.back();
        vm->m_pendingFrees.pop_back();
        delete object;
    }
    vm->m_freeing = false;
}

} // namespace Corvanth::Script
