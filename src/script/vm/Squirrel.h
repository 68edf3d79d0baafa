#pragma once
// The flat interface of the script engine, in the shape native bindings expect: a VM handle,
// stack indices (1-based from the bottom of the current call, negative from the top) and
// results of SQ_OK (0) or SQ_ERROR (-1). Nothing here throws.

#include "script/vm/Closure.h"
#include "script/vm/Instance.h"
#include "script/vm/Value.h"
#include "script/vm/VmState.h"

namespace Corvanth
{
class GCObject;
}

namespace Corvanth::Script
{

using HSQUIRRELVM = VmState*;
using SQLEXREADFUNC = SQInteger (*)(SQUserPointer source);
using SQWRITEFUNC = SQInteger (*)(SQUserPointer target, SQUserPointer data, SQInteger size);
using SQREADFUNC = SQInteger (*)(SQUserPointer source, SQUserPointer data, SQInteger size);

// The VM's lifetime.
HSQUIRRELVM sq_open(SQInteger initialStackSize);
void sq_close(HSQUIRRELVM v);
void sq_setforeignptr(HSQUIRRELVM v, SQUserPointer pointer);
SQUserPointer sq_getforeignptr(HSQUIRRELVM v);
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION function);
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v);
// The closure (or null) on top becomes the error handler or the debug hook; it is popped.
void sq_seterrorhandler(HSQUIRRELVM v);
void sq_setdebughook(HSQUIRRELVM v);
// Code compiled from now on carries the debug hook's events, or not.
void sq_enabledebuginfo(HSQUIRRELVM v, SQBool enable);

// Compiling: the closure is pushed on success.
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR handler);
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* text, SQInteger length, const SQChar* sourceName,
                          SQBool raiseError);
// Reads characters from read until it returns 0.
SQRESULT sq_compile(HSQUIRRELVM v, SQLEXREADFUNC read, SQUserPointer source, const SQChar* sourceName,
                    SQBool raiseError);
// Closure streams: the closure on top is written; a read closure is pushed.
SQRESULT sq_writeclosure(HSQUIRRELVM v, SQWRITEFUNC write, SQUserPointer target);
SQRESULT sq_readclosure(HSQUIRRELVM v, SQREADFUNC read, SQUserPointer source);

// The stack.
SQInteger sq_gettop(HSQUIRRELVM v);
void sq_settop(HSQUIRRELVM v, SQInteger newTop);
void sq_pop(HSQUIRRELVM v, SQInteger count);
void sq_poptop(HSQUIRRELVM v);
void sq_push(HSQUIRRELVM v, SQInteger index);
void sq_remove(HSQUIRRELVM v, SQInteger index);
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger index);
SQInteger sq_getsize(HSQUIRRELVM v, SQInteger index);

void sq_pushnull(HSQUIRRELVM v);
void sq_pushbool(HSQUIRRELVM v, SQBool value);
void sq_pushinteger(HSQUIRRELVM v, SQInteger value);
void sq_pushfloat(HSQUIRRELVM v, SQFloat value);
// A negative length takes the text up to its terminating zero.
void sq_pushstring(HSQUIRRELVM v, const SQChar* text, SQInteger length);
void sq_pushroottable(HSQUIRRELVM v);
void sq_pushobject(HSQUIRRELVM v, HSQOBJECT object);
void sq_newtable(HSQUIRRELVM v);
void sq_newarray(HSQUIRRELVM v, SQInteger size);
SQRESULT sq_arrayappend(HSQUIRRELVM v, SQInteger index);
// Pops the free variables and pushes the native closure.
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION function, SQUnsignedInteger freeVariables);
SQUserPointer sq_newuserdata(HSQUIRRELVM v, SQUnsignedInteger size);
// With a base, pops it; pushes the class.
SQRESULT sq_newclass(HSQUIRRELVM v, SQBool hasBase);
SQRESULT sq_createinstance(HSQUIRRELVM v, SQInteger index);

SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger index, SQInteger* value);
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger index, SQFloat* value);
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger index, SQBool* value);
// The text stays valid while the string is on the stack.
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger index, const SQChar** text);
SQRESULT sq_getuserdata(HSQUIRRELVM v, SQInteger index, SQUserPointer* pointer, SQUserPointer* typeTag);
SQRESULT sq_getinstanceup(HSQUIRRELVM v, SQInteger index, SQUserPointer* pointer, SQUserPointer typeTag);
SQRESULT sq_setinstanceup(HSQUIRRELVM v, SQInteger index, SQUserPointer pointer);
SQRESULT sq_settypetag(HSQUIRRELVM v, SQInteger index, SQUserPointer typeTag);
SQRESULT sq_gettypetag(HSQUIRRELVM v, SQInteger index, SQUserPointer* typeTag);
SQRESULT sq_setreleasehook(HSQUIRRELVM v, SQInteger index, SQRELEASEHOOK hook);
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger count, const SQChar* typeMask);
SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger index, const SQChar* name);
SQRESULT sq_getstackobj(HSQUIRRELVM v, SQInteger index, HSQOBJECT* object);

// Slots: the key (and value) are popped from the top; the object is at index.
SQRESULT sq_get(HSQUIRRELVM v, SQInteger index);
SQRESULT sq_set(HSQUIRRELVM v, SQInteger index);
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger index, SQBool isStatic);
SQRESULT sq_rawget(HSQUIRRELVM v, SQInteger index);
SQRESULT sq_rawset(HSQUIRRELVM v, SQInteger index);
// Pops the key; with pushValue the old value is pushed.
SQRESULT sq_deleteslot(HSQUIRRELVM v, SQInteger index, SQBool pushValue);
SQRESULT sq_setdelegate(HSQUIRRELVM v, SQInteger index);

// Calls the closure below the params values on top; they are popped, the closure stays.
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool pushResult, SQBool raiseError);
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* message);
// Pushes the last error value (null when none).
void sq_getlasterror(HSQUIRRELVM v);
void sq_reseterror(HSQUIRRELVM v);

// References held by native code, counted per object.
void sq_resetobject(HSQOBJECT* object);
void sq_addref(HSQUIRRELVM v, HSQOBJECT* object);
SQBool sq_release(HSQUIRRELVM v, HSQOBJECT* object);
SQUnsignedInteger sq_getrefcount(HSQUIRRELVM v, HSQOBJECT* object);

// The standard libraries, registered into the table on top of the stack.
SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);
SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

// Engine objects the VM keeps alive: given to the engine's collector while the VM is marked.
void SetVmNamedObject(HSQUIRRELVM v, const SQChar* name, GCObject* object);
GCObject* GetVmNamedObject(HSQUIRRELVM v, const SQChar* name);
// Limits the backward jumps and script calls the VM still runs (negative: no limit); past it,
// execution fails with "the step limit is reached". For running untrusted text.
void SetVmStepLimit(HSQUIRRELVM v, std::int64_t steps);
// The hook is called with the instance's user pointer whenever the collection marks it.
SQRESULT SetInstanceMarkHook(HSQUIRRELVM v, SQInteger index, SQMARKHOOK hook);

} // namespace Corvanth::Script
