#pragma once
// An engine object holding one counted reference to a script value of one VM, so engine code can
// keep a script object beyond the current call. It keeps its VM alive, marks the value into the
// VM's collection when traced, and releases the reference while the VM still exists.
// Main thread.

#include "core/GCObject.h"
#include "script/vm/Squirrel.h"

namespace Corvanth::Script
{

class ScriptVm;

class squirrelobject : public virtual GCObject
{
public:
    // A null handle.
    squirrelobject();
    squirrelobject(ScriptVm* vm, SQInteger index);

    bool IsNull() const { return m_vm == nullptr; }
    ScriptVm* GetVm() const { return m_vm; }
    const HSQOBJECT& GetHandle() const;
    void AddRef();
    void Release();
    void Push(HSQUIRRELVM vm) const;
    void Push() const;
    // 0 for a missing key or a value that is no number; the stack ends as it began.
    float GetFloat(const SQChar* key) const;
    // Sets an existing slot only; the stack ends as it began.
    void SetFloat(const SQChar* key, float value);

    void Trace() override;
    void KeepNativesAlive() override;

protected:
    ~squirrelobject() override;

private:
    HSQOBJECT m_object;
    ScriptVm* m_vm;
};

// The mark hook of instances bound to engine objects: keeps the object alive while the engine
// collector marks.
SQInteger MarkInstanceObject(SQUserPointer pointer);

} // namespace Corvanth::Script
