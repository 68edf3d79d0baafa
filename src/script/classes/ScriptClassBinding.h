#pragma once
// Engine classes made visible to scripts: a description (dotted script class name, base, native
// methods) created as a class in a VM, and the lookup of dotted names from the root table.
// Main thread.

#include "script/vm/Squirrel.h"

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

namespace Corvanth::Script
{

class ScriptHost;
class ScriptManager;

struct ScriptMethodBinding
{
    SQFUNCTION function = nullptr;
    std::u16string typeMask;
    std::u16string name;
    SQInteger parameterCount = 0;
    bool isStatic = false;
};

class ScriptClassBinding
{
public:
    explicit ScriptClassBinding(std::u16string name);

    const std::u16string& GetName() const { return m_name; }
    const std::u16string& GetBaseName() const { return m_baseName; }
    const std::vector<ScriptMethodBinding>& GetMethods() const { return m_methods; }

    void SetBaseName(std::u16string baseName) { m_baseName = std::move(baseName); }
    void AddMethodEntry(std::u16string name, SQFUNCTION function, SQInteger parameterCount, std::u16string typeMask,
                        bool isStatic);
    void AddMethod(std::u16string name, SQFUNCTION function);
    void AddStaticMethod(std::u16string name, SQFUNCTION function);
    void AddConstructor(SQFUNCTION function, SQInteger parameterCount, std::u16string typeMask);
    void AddConstructor(SQFUNCTION function);

    // Creates the class (and missing tables on its path) in the VM; the stack ends as it began.
    void CreateClass(HSQUIRRELVM vm, std::uint32_t typeTag) const;
    // Gives the class a tag for the engine type and creates it in the manager's VM.
    std::uint32_t Register(ScriptHost* host, ScriptManager* manager, const std::type_info& engineType) const;

    // Leaves a new instance on top, bound to the object when one is given; no constructor runs.
    static void Instantiate(HSQUIRRELVM vm, std::u16string_view className, GCObject* object);

private:
    std::u16string m_name;
    std::u16string m_baseName;
    std::vector<ScriptMethodBinding> m_methods;
};

// The name under which classes are registered for an engine type, and looked up for an object.
std::string GetScriptEngineTypeName(const std::type_info& type);

// Pushes one slot: the value the dotted path names, or its container with stopBeforeLast.
void PushScriptPath(HSQUIRRELVM vm, std::u16string_view name, bool stopBeforeLast, bool create);
void PushScriptClass(HSQUIRRELVM vm, std::u16string_view name);
std::u16string ScriptLastNameComponent(std::u16string_view name);

} // namespace Corvanth::Script
