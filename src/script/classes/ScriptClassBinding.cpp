/*
 * Describes engine classes for scripts and creates them in a Squirrel VM. A description first
 * collects its name, base and native methods; Register then takes a type tag from the host and
 * hands it to CreateClass, which builds the class on the VM stack and stores it under its dotted
 * name. Class creation and Instantiate both find their place through PushScriptPath, which walks a
 * dotted name from the root table. A base class must already exist in the VM when a derived one is
 * created.
 */
#include "script/classes/ScriptClassBinding.h"

#include "core/Exceptions.h"
#include "script/classes/ScriptObjectBinding.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptManager.h"
#include "script/machine/ScriptError.h"
#include "script/machine/ScriptStackGuards.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>

namespace Corvanth::Script
{

namespace
{

void PushName(HSQUIRRELVM vm, std::u16string_view name)
{
    // The length is passed along because a string_view need not end in a null character.
    sq_pushstring(vm, name.data(), static_cast<SQInteger>(name.size()));
}

} // namespace

ScriptClassBinding::ScriptClassBinding(std::u16string name) : m_name(std::move(name))
{
    // The check reads the member, since the parameter has already been moved from.
    if (m_name.empty())
        throw std::invalid_argument("name: Must not be blank.");
}

void ScriptClassBinding::AddMethodEntry(std::u16string name, SQFUNCTION function, SQInteger parameterCount,
                                        std::u16string typeMask, bool isStatic)
{
    m_methods.push_back(ScriptMethodBinding{function, std::move(typeMask), std::move(name), parameterCount, isStatic});
}

void ScriptClassBinding::AddMethod(std::u16string name, SQFUNCTION function)
{
    AddMethodEntry(std::move(name), function, 0, {}, false);
}

void ScriptClassBinding::AddStaticMethod(std::u16string name, SQFUNCTION function)
{
    AddMethodEntry(std::move(name), function, 0, {}, true);
}

void ScriptClassBinding::AddConstructor(SQFUNCTION function, SQInteger parameterCount, std::u16string typeMask)
{
    AddMethodEntry(u"constructor", function, parameterCount, std::move(typeMask), false);
}

void ScriptClassBinding::AddConstructor(SQFUNCTION function)
{
    AddConstructor(function, 0, {});
}

void ScriptClassBinding::CreateClass(HSQUIRRELVM vm, std::uint32_t typeTag) const
{
    ScriptStackRestore restore(vm);
    ScriptStackCheck check(vm, 0);
    // For "Game.Npc" this pushes the table Game, made if missing, and the next line pushes the key
    // "Npc". Both wait below the class until the last sq_newslot. For a plain name such as
    // "Creature" the container is the root table.
    PushScriptPath(vm, m_name, true, true);
    PushName(vm, ScriptLastNameComponent(m_name));
    if (!m_baseName.empty())
    {
        // sq_newclass takes the base from the top of the stack, so it is pushed after the key. A
        // base that is not in the VM yet ends in an exception here.
        PushScriptClass(vm, m_baseName);
        if (sq_newclass(vm, SQTrue) < 0)
            throw ScriptError("Class creation failed.");
    }
    else if (sq_newclass(vm, SQFalse) < 0)
        throw ScriptError("Class creation failed.");
    // The tag is a number carried in a pointer-sized field, not an address; GetScriptCreature
    // casts it back to ask the host for the class name.
    sq_settypetag(vm, -1, reinterpret_cast<SQUserPointer>(static_cast<std::uintptr_t>(typeTag)));
    for (const ScriptMethodBinding& method : m_methods)
    {
        ScriptStackCheck entryCheck(vm, 0);
        PushName(vm, method.name);
        sq_newclosure(vm, method.function, 0);
        const std::u16string closureName = m_name + u":" + method.name;
        sq_setnativeclosurename(vm, -1, closureName.c_str());
        // With key and closure on top, the class lies at -3. The call pops both, so the class is
        // on top again for the next method.
        sq_newslot(vm, -3, method.isStatic ? SQTrue : SQFalse);
        entryCheck.Check();
    }
    // Now the class is the value, its name the key and the container the slot at -3; the pop after
    // it drops the container.
    sq_newslot(vm, -3, SQFalse);
    sq_pop(vm, 1);
    check.Check();
}

std::uint32_t ScriptClassBinding::Register(ScriptHost* host, ScriptManager* manager,
                                           const std::type_info& engineType) const
{
    if (host == nullptr || manager == nullptr)
        ThrowNullPointerException("##variable");
    // The tag comes first because CreateClass writes it into the class. Each call takes a new one,
    // so for a further VM keep the returned tag and call CreateClass, as
    // ClientScriptInstaller::Install does.
    const std::uint32_t tag = host->RegisterClass(*this, GetScriptEngineTypeName(engineType));
    CreateClass(manager->GetVm()->GetHandle(), tag);
    return tag;
}

void ScriptClassBinding::Instantiate(HSQUIRRELVM vm, std::u16string_view className, GCObject* object)
{
    ScriptStackCheck check(vm, 1);
    PushScriptClass(vm, className);
    if (sq_createinstance(vm, -1) < 0)
    {
        sq_pop(vm, 1);
        throw ScriptError("Class instantiation failed.");
    }
    // The class still lies under the instance; removing it leaves the one extra slot the check
    // expects.
    sq_remove(vm, -2);
    if (object != nullptr)
        BindInstanceObject(vm, -1, object);
    check.Check();
}

std::string GetScriptEngineTypeName(const std::type_info& type)
{
    int status = 0;
    // The demangled text is allocated with malloc and so must be freed with free. If demangling
    // fails, the raw type name serves instead.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     &std::free);
    const std::string name = status == 0 && text ? std::string(text.get()) : std::string(type.name());
    // Dotted like the engine's own type names ("Corvanth.Creature").
    std::string dotted;
    dotted.reserve(name.size());
    for (std::size_t at = 0; at < name.size(); ++at)
    {
        // "Corvanth::Model::Creature" becomes "Corvanth.Model.Creature": the first colon turns
        // into the dot and the extra increment skips the second.
        if (name.compare(at, 2, "::") == 0)
        {
            dotted += '.';
            ++at;
        }
        else
            dotted += name[at];
    }
    return dotted;
}

// Keeps one slot on the stack and replaces it step by step. "A.B.C" goes from the root to A, then
// B, then C; with stopBeforeLast it ends at B, and an empty name gives the root table itself.
void PushScriptPath(HSQUIRRELVM vm, std::u16string_view name, bool stopBeforeLast, bool create)
{
    if (vm == nullptr)
        ThrowNullPointerException("##variable");
    sq_pushroottable(vm);
    std::u16string_view remaining = name;
    while (!remaining.empty())
    {
        const std::size_t dot = remaining.find(u'.');
        const std::u16string_view head = remaining.substr(0, dot);
        // Without the test for npos, adding 1 would wrap to 0 and the last component would be its
        // own rest, so the loop would not end.
        const std::u16string_view rest = dot == std::u16string_view::npos ? std::u16string_view() : remaining.substr(dot + 1);
        if (rest.empty() && stopBeforeLast)
            break;
        PushName(vm, head);
        if (sq_get(vm, -2) < 0)
        {
            if (!create)
            {
                // The failed sq_get has already taken the key, so the container is all there is to
                // drop.
                sq_pop(vm, 1);
                throw ScriptError("Class resolution failed.");
            }
            // Missing tables are made for inner components only; what the full path names has to
            // exist already.
            if (rest.empty())
            {
                sq_pop(vm, 1);
                throw ScriptError("Can't create the end of the hierarchy.");
            }
            PushName(vm, head);
            sq_newtable(vm);
            if (sq_newslot(vm, -3, SQFalse) < 0)
            {
                sq_pop(vm, 1);
                throw ScriptError("Class table creation failed.");
            }
            // sq_newslot consumed the new table, so it is fetched by name and the walk goes on as
            // if it had been found.
            PushName(vm, head);
            if (sq_get(vm, -2) < 0)
            {
                sq_pop(vm, 1);
                throw ScriptError("Class table creation failed.");
            }
        }
        sq_remove(vm, -2);
        remaining = rest;
    }
}

void PushScriptClass(HSQUIRRELVM vm, std::u16string_view name)
{
    PushScriptPath(vm, name, false, false);
}

std::u16string ScriptLastNameComponent(std::u16string_view name)
{
    const std::size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(dot + 1));
}

} // namespace Corvanth::Script
