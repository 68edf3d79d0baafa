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
    // The script's own collection: references from outside the VM's objects, and reachability.
    bool m_reached = false;
    std::uint32_t m_outsideRefs = 0;
    Collectable* m_prev = nullptr;
    Collectable* m_next = nullptr;

protected:
    // Frees through the VM's queue, one object after the other: a long chain of objects that
    // only reference each other must not nest destructors as deep as the chain.
    void Destroy() override;

private:
    VmState* m_vm;
};

// The running mark of one collection: marked objects wait in a work list until traced. The
// engine's collection marks; the script's own collection first subtracts the references among
// the VM's objects from their counts and then follows the objects still referenced from outside.
class CollectionMarker
{
public:
    enum class Mode
    {
        Mark,
        Subtract,
        Reach,
    };

    explicit CollectionMarker(Mode mode = Mode::Mark) : m_mode(mode) {}

    // Native mark hooks take part in the engine's collection only.
    bool IsEngineMark() const { return m_mode == Mode::Mark; }

    void Mark(const SQObject& value)
    {
        if (value._type >= OT_TABLE && value._type <= OT_USERDATA)
            MarkObject(static_cast<Collectable*>(value._unVal.pObject));
    }
    void MarkObject(Collectable* object)
    {
        if (!object)
            return;
        switch (m_mode)
        {
        case Mode::Mark:
            if (!object->m_marked)
            {
                object->m_marked = true;
                m_work.push_back(object);
            }
            break;
        case Mode::Subtract: --object->m_outsideRefs; break;
        case Mode::Reach:
            if (!object->m_reached)
            {
                object->m_reached = true;
                m_work.push_back(object);
            }
            break;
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
    Mode m_mode;
    std::vector<Collectable*> m_work;
};

} // namespace Corvanth::Script
