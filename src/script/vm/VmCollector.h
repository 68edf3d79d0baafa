#pragma once
// The VM's cycle collection, split so that the engine's collector drives it: the roots are
// marked while the engine marks, more values are marked on request, and the unmarked objects
// are freed after the engine's sweep. The VM never collects by itself.

#include "script/vm/Collectable.h"
#include "script/vm/Squirrel.h"

#include <cstdint>

namespace Corvanth::Script
{

// The running collection of one VM, kept by its owner between the two halves.
struct VmCollectionState
{
    VmState* vm = nullptr;
    std::uint64_t serial = 0;
    bool filled = false;
};

// Marks the VM's roots: its root table, stack, last error and default delegates; references
// taken with sq_addref are not roots (their holders mark them with MarkVmObject). While the
// engine collector marks, the named objects go to it as roots.
void BeginVmCollection(HSQUIRRELVM v, VmCollectionState& state);
// Marks one value and everything it reaches into the running collection. Marks stay until the
// next finish, so a value may be marked before the VM's roots are.
void MarkVmObject(HSQUIRRELVM v, VmCollectionState& state, const HSQOBJECT& object);
// Frees every object that was not marked. A state that BeginVmCollection did not fill for this
// VM in its latest collection does nothing.
void FinishVmCollection(HSQUIRRELVM v, VmCollectionState& state);

// Frees every object of a closing VM, cycles included.
void FreeAllObjects(VmState* vm);

// The collection a script asks for (collectgarbage): frees the cycles that nothing outside the
// VM's objects references. Every reference counted from elsewhere (the stack, native holders,
// sq_addref) keeps its object, so it is safe while natives run. Returns the freed count.
SQInteger CollectVmCycles(VmState* vm);

} // namespace Corvanth::Script
