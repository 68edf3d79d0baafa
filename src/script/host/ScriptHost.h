#pragma once
// The script configuration every manager shares: where texts come from, the installers that add
// engine bindings to each new manager, the pattern naming a class's script, and the registry of
// bound classes (type tags and engine type name -> script class name). Main thread.

#include "core/GCObject.h"
#include "script/host/ScriptEnvironment.h"
#include "script/host/ScriptTypeTagTable.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Corvanth::Script
{

class ScriptClassBinding;
class ScriptHost;
class ScriptManager;

// Adds a component's classes and functions to each new manager's VM.
class ScriptInstaller : public virtual GCObject
{
public:
    virtual void Install(ScriptHost* host, ScriptManager* manager) = 0;

protected:
    ~ScriptInstaller() override = default;
};

// The script class name of one registered binding: what its type tag stands for.
class ScriptClassRecord : public virtual GCObject
{
public:
    explicit ScriptClassRecord(std::u16string className) : m_className(std::move(className)) {}

    const std::u16string& GetClassName() const { return m_className; }

protected:
    ~ScriptClassRecord() override = default;

private:
    std::u16string m_className;
};

class ScriptHost : public virtual GCObject
{
public:
    explicit ScriptHost(ScriptEnvironment* environment);

    ScriptEnvironment* GetEnvironment() const { return m_environment; }
    void AddInstaller(ScriptInstaller* installer);
    // "{Class Name}" stands for the class name.
    void SetScriptNamePattern(std::u16string pattern) { m_scriptNamePattern = std::move(pattern); }
    const std::u16string& GetScriptNamePattern() const { return m_scriptNamePattern; }
    ScriptTypeTagTable* GetTypeTagTable() const { return m_typeTags; }

    // Every registration allocates a new tag; the type's class name is replaced.
    std::uint32_t RegisterClass(const ScriptClassBinding& binding, const std::string& engineTypeName);
    std::u16string GetClassName(const std::string& engineTypeName) const;
    std::u16string GetClassNameForTag(std::uint32_t tag) const;

    ScriptManager* CreateScriptManager();

    void Trace() override;

protected:
    ~ScriptHost() override = default;

private:
    ScriptEnvironment* m_environment;
    std::vector<ScriptInstaller*> m_installers;
    std::u16string m_scriptNamePattern;
    ScriptTypeTagTable* m_typeTags;
    std::map<std::string, std::u16string> m_classNames;
};

} // namespace Corvanth::Script
