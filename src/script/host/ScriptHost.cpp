/*
 * Holds what script managers have in common and equips each new one with it. Installers are added
 * first; CreateScriptManager then runs them on every new VM, and through RegisterClass they obtain
 * the type tags that later lead from a script instance back to its class name.
 */
#include "script/host/ScriptHost.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "script/classes/ScriptClassBinding.h"
#include "script/host/ScriptManager.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth::Script
{

ScriptHost::ScriptHost(ScriptEnvironment* environment) : m_environment(environment), m_typeTags(nullptr)
{
    if (environment == nullptr)
        ThrowNullPointerException("##variable");
    m_typeTags = GC::New<ScriptTypeTagTable>();
}

void ScriptHost::AddInstaller(ScriptInstaller* installer)
{
    if (installer == nullptr)
        ThrowNullPointerException("##variable");
    // A second entry would install the same classes twice in each new VM.
    if (std::find(m_installers.begin(), m_installers.end(), installer) != m_installers.end())
        throw std::invalid_argument("installer: Already registered.");
    m_installers.push_back(installer);
}

std::uint32_t ScriptHost::RegisterClass(const ScriptClassBinding& binding, const std::string& engineTypeName)
{
    auto* record = GC::New<ScriptClassRecord>(binding.GetName());
    const std::uint32_t tag = m_typeTags->Allocate(record);
    // The name is replaced per engine type, while an earlier tag keeps its own record and still
    // resolves to the name it was given.
    m_classNames[engineTypeName] = binding.GetName();
    return tag;
}

std::u16string ScriptHost::GetClassName(const std::string& engineTypeName) const
{
    auto found = m_classNames.find(engineTypeName);
    return found == m_classNames.end() ? std::u16string() : found->second;
}

std::u16string ScriptHost::GetClassNameForTag(std::uint32_t tag) const
{
    // Tag 0 stands for no class, so neither it nor a free tag reaches the lookup.
    if (tag == 0 || m_typeTags->IsFree(tag))
        return {};
    auto* record = dynamic_cast<ScriptClassRecord*>(m_typeTags->Lookup(tag));
    return record ? record->GetClassName() : std::u16string();
}

ScriptManager* ScriptHost::CreateScriptManager()
{
    auto* manager = GC::New<ScriptManager>(m_environment);
    HSQUIRRELVM vm = manager->GetVm()->GetHandle();
    SetVmNamedObject(vm, u"Runtime", this);
    manager->SetScriptNamePattern(m_scriptNamePattern);
    // The library functions go into the table on top, so the root table is pushed for both and
    // popped once.
    sq_pushroottable(vm);
    sqstd_register_mathlib(vm);
    sqstd_register_stringlib(vm);
    sq_pop(vm, 1);
    // Installers run in the order they were added, so a later one can build on classes of an
    // earlier one.
    for (ScriptInstaller* installer : m_installers)
        installer->Install(this, manager);
    return manager;
}

void ScriptHost::Trace()
{
    // These are raw pointers to collected objects, so a new member of that kind has to be added
    // here to stay alive with the host.
    GC::AddRoot(m_environment);
    GC::AddRoot(m_typeTags);
    for (ScriptInstaller* installer : m_installers)
        GC::AddRoot(installer);
}

} // namespace Corvanth::Script
