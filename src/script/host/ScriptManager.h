#pragma once
// One script VM with its loaded scripts: loads with "//i:" includes and cycle detection,
// compiles each script once, and resolves "class@script" references to new instances.
// Main thread.

#include "core/Event.h"
#include "core/GCObject.h"
#include "script/host/ScriptEnvironment.h"
#include "script/machine/ScriptVm.h"

#include <map>
#include <set>
#include <string>

namespace Corvanth::Script
{

class ScriptHost;

class ScriptManager : public virtual GCObject
{
public:
    explicit ScriptManager(ScriptEnvironment* environment);

    ScriptVm* GetVm() const { return m_vm; }
    ScriptEnvironment* GetEnvironment() const { return m_environment; }
    void SetScriptNamePattern(std::u16string pattern) { m_scriptNamePattern = std::move(pattern); }

    // Each script runs once per VM; its includes load first, depth first.
    void LoadScript(std::u16string_view name);
    // Forgets what an earlier failed load left in progress, then loads.
    void LoadRootScript(std::u16string_view name);
    void CompileScript(std::u16string_view name, const std::u16string& text);

    // Takes "Class", "Class@" (the script named by the pattern) or "Class@Script": loads the script
    // and leaves a new instance of the class on top of the VM stack, bound to the engine object
    // when one is given; no constructor runs.
    void ResolveClass(std::u16string_view classReference, GCObject* object);
    void FindClass(std::u16string_view classReference) { ResolveClass(classReference, nullptr); }

    GCObject* GetNamedObject(const std::string& name) const;
    void SetNamedObject(const std::string& name, GCObject* object);

    void Trace() override;

    Event<ScriptManager, ScriptCompileErrorEventArgs> CompileError;

protected:
    ~ScriptManager() override = default;

    // Writes "Compile error: <description>" to standard error, then raises CompileError.
    virtual void OnCompileError(ScriptCompileErrorEventArgs& arguments);

private:
    void OnVmCompileError(ScriptVm* sender, ScriptCompileErrorEventArgs& arguments);

    ScriptEnvironment* m_environment;
    std::set<std::u16string> m_compiled;
    std::set<std::u16string> m_inProgress;
    std::u16string m_scriptNamePattern;
    ScriptVm* m_vm;
    std::map<std::string, GCObject*> m_namedObjects;
};

// The manager and the host a VM was made for; null when missing.
ScriptManager* GetScriptEnvironment(HSQUIRRELVM vm);
ScriptHost* GetScriptRuntime(HSQUIRRELVM vm);

} // namespace Corvanth::Script
