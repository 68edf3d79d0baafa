/*
 * Holds a counted reference to a script value taken from a VM's stack. The VM pointer doubles as
 * the null marker: it is set once the reference is taken and cleared when it is released, and the
 * methods test it before they touch the value. Slot access borrows the VM's stack and puts the top
 * back, and tracing marks the value into the VM's own collection.
 */
#include "script/objects/squirrelobject.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "script/machine/ScriptVm.h"
#include "script/vm/VmCollector.h"

#include <stdexcept>

namespace Corvanth::Script
{

namespace
{

[[noreturn]] void ThrowNullHandle()
{
    throw std::runtime_error("Tried to use a null Squirrel object.");
}

} // namespace

squirrelobject::squirrelobject() : m_vm(nullptr)
{
    sq_resetobject(&m_object);
    GC::RegisterNativeDestructor(this);
}

squirrelobject::squirrelobject(ScriptVm* vm, SQInteger index) : m_vm(nullptr)
{
    sq_resetobject(&m_object);
    if (vm == nullptr)
        ThrowNullPointerException("##variable");
    sq_getstackobj(vm->GetHandle(), index, &m_object);
    // sq_getstackobj copies the slot without counting it, so without this reference the value
    // could be freed once it leaves the stack.
    sq_addref(vm->GetHandle(), &m_object);
    m_vm = vm;
    GC::RegisterNativeDestructor(this);
}

squirrelobject::~squirrelobject()
{
    Release();
}

const HSQOBJECT& squirrelobject::GetHandle() const
{
    if (m_vm == nullptr)
        ThrowNullHandle();
    return m_object;
}

void squirrelobject::AddRef()
{
    if (m_vm != nullptr)
        sq_addref(m_vm->GetHandle(), &m_object);
}

void squirrelobject::Release()
{
    if (m_vm == nullptr)
        return;
    sq_release(m_vm->GetHandle(), &m_object);
    // Clearing the VM makes a second call do nothing, as when the destructor follows an explicit
    // Release.
    m_vm = nullptr;
    sq_resetobject(&m_object);
}

void squirrelobject::Push(HSQUIRRELVM vm) const
{
    sq_pushobject(vm, GetHandle());
}

void squirrelobject::Push() const
{
    if (m_vm == nullptr)
        ThrowNullHandle();
    Push(m_vm->GetHandle());
}

float squirrelobject::GetFloat(const SQChar* key) const
{
    if (key == nullptr)
        ThrowNullPointerException("##variable");
    HSQUIRRELVM vm = m_vm ? m_vm->GetHandle() : nullptr;
    if (vm == nullptr)
        ThrowNullHandle();
    const SQInteger top = sq_gettop(vm);
    sq_pushobject(vm, m_object);
    sq_pushstring(vm, key, -1);
    float result = 0;
    // The key is at -1 and the object at -2. A hit leaves the value on top and a miss leaves none,
    // so the stack is restored by its recorded top, not by a fixed number of pops.
    if (sq_get(vm, -2) >= 0)
    {
        SQFloat value = 0;
        // sq_getfloat converts integers, so a slot holding 3 reads as 3.0.
        if (sq_getfloat(vm, -1, &value) >= 0)
            result = value;
    }
    sq_settop(vm, top);
    return result;
}

void squirrelobject::SetFloat(const SQChar* key, float value)
{
    if (key == nullptr)
        ThrowNullPointerException("##variable");
    HSQUIRRELVM vm = m_vm ? m_vm->GetHandle() : nullptr;
    if (vm == nullptr)
        ThrowNullHandle();
    const SQInteger top = sq_gettop(vm);
    sq_pushobject(vm, m_object);
    sq_pushstring(vm, key, -1);
    sq_pushfloat(vm, value);
    // Object, key and value lie at -3, -2 and -1. The result is not checked, so a failed write is
    // silent.
    sq_set(vm, -3);
    sq_settop(vm, top);
}

void squirrelobject::Trace()
{
    if (m_vm == nullptr)
        return;
    // The VM's collection must have begun before a value can be marked into it. A VM that is
    // marked but still waits for its trace has not begun it yet.
    GC::AddRootImmediately(m_vm);
    m_vm->BeginCollection();
    MarkVmObject(m_vm->GetHandle(), m_vm->GetGcState(), m_object);
}

void squirrelobject::KeepNativesAlive()
{
    // The reference is released in the destructor, which needs its VM.
    GC::KeepAlive(m_vm);
}

SQInteger MarkInstanceObject(SQUserPointer pointer)
{
    // The user pointer must have been stored as a GCObject*. Classes derive from GCObject
    // virtually, so a pointer stored as the derived type could hold a different address.
    if (GC::IsMarking())
        GC::AddRoot(static_cast<GCObject*>(pointer));
    return 1;
}

} // namespace Corvanth::Script
