#pragma once
// Binding engine objects to script values: collectable objects to instances (kept alive while
// the VM marks the instance), reference-counted ones to userdata and instances (released when
// the VM frees them), and plain native functions to tables. Main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "script/vm/Squirrel.h"

#include <string>

namespace Corvanth::Script
{

void BindInstanceObject(HSQUIRRELVM vm, SQInteger index, GCObject* object);
// The instance's user pointer; for a slot that is no instance, raises "bad instance" in the VM
// and returns null.
SQUserPointer GetInstanceObject(HSQUIRRELVM vm, SQInteger index);
// The result of GetInstanceObject's failure, for a native function to return.
SQRESULT GetInstanceObject(HSQUIRRELVM vm, SQInteger index, SQUserPointer* pointer);

void PushRefCountedUserData(HSQUIRRELVM vm, const RefCounted* object);
void BindInstanceRefCounted(HSQUIRRELVM vm, SQInteger index, const RefCounted* object);
// Null when the slot is no userdata (or no instance: then "bad instance" is raised).
RefPtr<const RefCounted> GetUserDataRefCounted(HSQUIRRELVM vm, SQInteger index);
RefPtr<const RefCounted> GetInstanceRefCounted(HSQUIRRELVM vm, SQInteger index);

// With the target table on top: adds the function under the name; the stack ends as it began.
void RegisterScriptFunction(HSQUIRRELVM vm, SQFUNCTION function, std::u16string_view name, SQInteger parameterCount,
                            std::u16string_view typeMask);

} // namespace Corvanth::Script
