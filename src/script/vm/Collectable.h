#pragma once
// Base of the objects that can hold references to other objects and so take part in cycles:
// each is kept in its VM's object list, which the split cycle collection walks.

#include "script/vm/Value.h"

#include <vector>

namespace Corvanth::Script
{

class CollectionMarker;

class Collectable : public Object
{
public:
    Collectable(SQObjectType type, VmState* vm);
    ~Collectable() override;

    VmState* GetVm() const { return m_vm; }
    // Passes every held value to the marker.
    virtual void Mark(CollectionMarker& marker) = 0;
    // Drops every held reference, so that a dead cycle falls apart.
    virtual void ClearReferences() = 0;

    bool m_marked = false;
    Collectable* m_prev = nullptr;
    Collectable* m_next = nullptr;

protected:
    // Frees through the VM's queue, one object after the other: a long chain of objects that
    // only reference each other must not nest destructors as deep as the chain.
    void Destroy() override;

private:
    VmState* m_vm;
};

// The running mark of one collection: marked objects wait in a work list until traced.
class CollectionMarker
{
public:
    void Mark(const SQObject& value)
    {
        if (value._type >= OT_TABLE && value._type <= OT_USERDATA)
            MarkObject(static_cast<Collectable*>(value._unVal.pObject));
    }
    void MarkObject(Collectable* object)
    {
        if (object && !object->m_marked)
        {
            object->m_marked = true;
            m_work.push_back(object);
        }
    }
    void Drain()
    {
        while (!m_work.empty())
        {
            Collectable* object = m_work.back();
            m_work.pop_back();
            object->Mark(*this);
        }
    }

private:
    std::vector<Collectable*> m_work;
};

} // namespace Corvanth::Script
