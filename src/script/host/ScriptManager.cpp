/*
 * Loads scripts by name into one VM and turns class references into script instances. A load
 * normalizes the name, loads each script named in the leading include lines, then compiles and
 * runs the remaining text. Two name sets steer this: finished scripts are skipped, and a script
 * met again while its own includes are loading is a cycle. Resolving a class may trigger such a
 * load before the instance is made. Compile errors from the VM pass through the manager to its own
 * event.
 */
#include "script/host/ScriptManager.h"

#include "core/Console.h"
#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "script/classes/ScriptClassBinding.h"
#include "script/host/ScriptHost.h"
#include "script/machine/ScriptError.h"

namespace Corvanth::Script
{

namespace
{

constexpr std::u16string_view kIncludePrefix = u"//i:";

} // namespace

ScriptManager::ScriptManager(ScriptEnvironment* environment) : m_environment(environment), m_vm(nullptr)
{
    if (environment == nullptr)
        ThrowNullPointerException("##variable");
    m_vm = ScriptVm::Create(ScriptVm::kDefaultStackSize);
    // Stored in the VM so that GetScriptEnvironment can find the manager from a bare VM handle.
    SetVmNamedObject(m_vm->GetHandle(), u"Environment", this);
    // Without this nothing would report a manager's compile errors.
    m_vm->CompileError.Subscribe<&ScriptManager::OnVmCompileError>(this);
}

void ScriptManager::LoadScript(std::u16string_view name)
{
    const std::u16string script = NormalizeScriptName(name);
    if (m_compiled.count(script) != 0)
        return;
    if (m_inProgress.count(script) != 0)
        throw ScriptError("Circular dependency among scripts.");
    // Carriage returns go first, or an include line ending in CR LF would yield a script name with
    // a stray CR.
    std::u16string text = ReplaceAll(m_environment->GetSource(script), u"\r", u"");
    // Marked before the includes are followed: if a includes b and b includes a, the second
    // request for a finds it here and throws.
    m_inProgress.insert(script);
    // Only the unbroken run of include lines at the very start counts. The first other line, even
    // a blank one, ends the loop, and later include lines stay in the text.
    while (text.starts_with(kIncludePrefix))
    {
        std::u16string line;
        std::u16string rest;
        SplitAtChar(text, u'\n', line, rest);
        text = std::move(rest);
        LoadScript(NormalizeScriptName(std::u16string_view(line).substr(kIncludePrefix.size())));
    }
    m_inProgress.erase(script);
    CompileScript(script, text);
}

void ScriptManager::LoadRootScript(std::u16string_view name)
{
    m_inProgress.clear();
    LoadScript(name);
}

void ScriptManager::CompileScript(std::u16string_view name, const std::u16string& text)
{
    const std::u16string script = NormalizeScriptName(name);
    if (m_compiled.count(script) != 0)
        throw ScriptError("Code already compiled.");
    HSQUIRRELVM vm = m_vm->GetHandle();
    if (m_vm->CompileBuffer(script, text) < 0)
        throw ScriptError("Compilation failed early.");
    // The root table becomes the script's "this", the one argument the call counts.
    sq_pushroottable(vm);
    const SQRESULT result = sq_call(vm, 1, SQFalse, SQTrue);
    // The call consumes its argument but leaves the closure, so this pop comes before the result
    // check and also runs on failure.
    sq_pop(vm, 1);
    if (result < 0)
        throw ScriptError("Compilation failed late.");
    // Recorded after a successful run, so a script that failed can be tried again.
    m_compiled.insert(script);
}

void ScriptManager::ResolveClass(std::u16string_view classReference, GCObject* object)
{
    std::u16string className(classReference);
    std::u16string before;
    std::u16string after;
    if (SplitAtChar(classReference, u'@', before, after))
    {
        className = before;
        std::u16string script = Trim(after);
        if (script.empty())
        {
            // With the pattern "classes/{Class Name}", "Door@" loads "classes/Door". An empty
            // pattern loads nothing.
            script = m_scriptNamePattern;
            ReplacePlaceholder(script, u"Class Name", Trim(className));
        }
        if (!script.empty())
            LoadRootScript(script);
    }
    ScriptClassBinding::Instantiate(m_vm->GetHandle(), className, object);
}

GCObject* ScriptManager::GetNamedObject(const std::string& name) const
{
    auto found = m_namedObjects.find(name);
    return found == m_namedObjects.end() ? nullptr : found->second;
}

void ScriptManager::SetNamedObject(const std::string& name, GCObject* object)
{
    m_namedObjects[name] = object;
}

void ScriptManager::Trace()
{
    GC::TraceMember(CompileError);
    GC::AddRoot(m_environment);
    GC::AddRoot(m_vm);
    for (const auto& [name, object] : m_namedObjects)
        GC::AddRoot(object);
}

void ScriptManager::OnCompileError(ScriptCompileErrorEventArgs& arguments)
{
    Console::Write("Compile error: ");
    Console::WriteLine(arguments.GetDescription());
    CompileError.Raise(this, arguments);
}

void ScriptManager::OnVmCompileError(ScriptVm*, ScriptCompileErrorEventArgs& arguments)
{
    // Forwards to the virtual method, so an override in a derived class sees the VM's errors too.
    OnCompileError(arguments);
}

ScriptManager* GetScriptEnvironment(HSQUIRRELVM vm)
{
    // The cast also gives null when the object stored under that name has another type.
    return dynamic_cast<ScriptManager*>(GetVmNamedObject(vm, u"Environment"));
}

ScriptHost* GetScriptRuntime(HSQUIRRELVM vm)
{
    return dynamic_cast<ScriptHost*>(GetVmNamedObject(vm, u"Runtime"));
}

} // namespace Corvanth::Script
