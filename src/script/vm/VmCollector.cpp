/*
 * Finds and frees script objects that nothing live reaches, in two ways. A driven collection marks
 * the VM's roots, takes more marks on request and ends by freeing what stayed unmarked; the
 * collection a script asks for works from reference counts alone. Both walk the m_objects list and
 * hand their dead to FreeObjects, which also empties a closing VM.
 */
#include "script/vm/VmCollector.h"

#include "core/GC.h"

#include <vector>

namespace Corvanth::Script
{

namespace
{

// Breaks the references among the dead objects and frees them; references still counted for
// them by native holders die with them.
void FreeObjects(VmState* vm, const std::vector<Collectable*>& dead)
{
    // The extra count pins each object, so that clearing the references of one cannot bring
    // another in the list to zero and free it before its turn.
    for (Collectable* object : dead)
        object->AddRef();
    for (Collectable* object : dead)
        object->ClearReferences();
    for (Collectable* object : dead)
    {
        vm->m_references.erase(object);
        delete object;
    }
}

} // namespace

void BeginVmCollection(HSQUIRRELVM v, VmCollectionState& state)
{
    state.vm = v;
    // A new serial makes the states of earlier collections stale, so a late finish with one of
    // them frees nothing.
    state.serial = ++v->m_collectionSerial;
    state.filled = true;
    CollectionMarker& marker = v->m_marker;
    for (const Value* root : {&v->m_root, &v->m_lastError, &v->m_errorHandler, &v->m_stringDelegate, &v->m_arrayDelegate,
                              &v->m_tableDelegate, &v->m_numberDelegate, &v->m_closureDelegate,
                              &v->m_classDelegate, &v->m_instanceDelegate, &v->m_weakRefDelegate,
                              &v->m_generatorDelegate, &v->m_threadDelegate, &v->m_yielded, &v->m_suspendValue, &v->m_debugHook})
        marker.Mark(*root);
    for (std::int32_t i = 0; i < v->m_top; ++i)
        marker.Mark(v->m_stack[i]);
    marker.Drain();
    if (GC::IsMarking())
        for (const auto& [name, object] : v->m_namedObjects)
            GC::AddRoot(object);
}

void MarkVmObject(HSQUIRRELVM v, VmCollectionState&, const HSQOBJECT& object)
{
    v->m_marker.Mark(object);
    v->m_marker.Drain();
}

void FinishVmCollection(HSQUIRRELVM v, VmCollectionState& state)
{
    if (!state.filled || state.vm != v || state.serial != v->m_collectionSerial)
        return;
    state.filled = false;
    v->m_marker.Drain();
    std::vector<Collectable*> dead;
    for (Collectable* object = v->m_objects; object; object = object->m_next)
    {
        // Clearing the mark while reading it leaves the survivors unmarked for the next
        // collection.
        if (object->m_marked)
            object->m_marked = false;
        else
            dead.push_back(object);
    }
    FreeObjects(v, dead);
}

SQInteger CollectVmCycles(VmState* vm)
{
    std::vector<Collectable*> all;
    for (Collectable* object = vm->m_objects; object; object = object->m_next)
    {
        object->m_outsideRefs = object->GetRefCount();
        object->m_reached = false;
        all.push_back(object);
    }
    // Takes one off for each reference held by a VM object. Two tables that hold only each other
    // go from 1 to 0 and die; if the stack also holds one, it keeps 1 and reaches the other.
    CollectionMarker subtract(CollectionMarker::Mode::Subtract);
    for (Collectable* object : all)
        object->Mark(subtract);
    CollectionMarker reach(CollectionMarker::Mode::Reach);
    for (Collectable* object : all)
        if (object->m_outsideRefs > 0)
            reach.MarkObject(object);
    reach.Drain();
    std::vector<Collectable*> dead;
    for (Collectable* object : all)
        if (!object->m_reached)
            dead.push_back(object);
    FreeObjects(vm, dead);
    return static_cast<SQInteger>(dead.size());
}

void FreeAllObjects(VmState* vm)
{
    std::vector<Collectable*> all;
    for (Collectable* object = vm->m_objects; object; object = object->m_next)
        all.push_back(object);
    FreeObjects(vm, all);
}

} // namespace Corvanth::Script
