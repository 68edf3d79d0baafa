#include "script/client/ClientScriptInstaller.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "game/model/creatures/Creature.h"
#include "game/model/creatures/Player.h"
#include "script/classes/ScriptClassBinding.h"
#include "script/host/ScriptManager.h"
#include "world/sprites/SpriteListing.h"

#include <cstdint>
#include <exception>
#include <string>

namespace Corvanth::Script
{
namespace
{

constexpr char16_t kNotACreature[] = u"The object is no creature of the game.";

// Runs a member's read on the creature the instance in slot 1 stands for; the read pushes the
// result. Engine failures become script errors instead of crossing the VM.
template <typename Read>
SQInteger ReadCreature(HSQUIRRELVM vm, Read read)
{
    Model::Creature* creature = GetScriptCreature(vm, 1);
    if (creature == nullptr)
        return sq_throwerror(vm, kNotACreature);
    try
    {
        read(vm, *creature);
        return 1;
    }
    catch (const std::exception& error)
    {
        const std::u16string text = FromUtf8Lenient(error.what(), true);
        return sq_throwerror(vm, text.c_str());
    }
}

// A creature the session removed keeps naming its last space; it is in the world only while it
// is bound to a sprite manager as well.
SpriteLocation* GetWorldSpace(const Model::Creature& creature)
{
    return creature.IsInitialized() ? creature.GetSpace() : nullptr;
}

SQInteger GetName(HSQUIRRELVM vm)
{
    return ReadCreature(vm,
                        [](HSQUIRRELVM v, Model::Creature& creature)
                        {
                            const std::u16string name = creature.GetDisplayName();
                            sq_pushstring(v, name.data(), static_cast<SQInteger>(name.size()));
                        });
}

SQInteger GetLevel(HSQUIRRELVM vm)
{
    return ReadCreature(vm, [](HSQUIRRELVM v, Model::Creature& creature) { sq_pushinteger(v, creature.GetLevel()); });
}

SQInteger IsDead(HSQUIRRELVM vm)
{
    return ReadCreature(vm, [](HSQUIRRELVM v, Model::Creature& creature)
                        { sq_pushbool(v, creature.IsDead() ? SQTrue : SQFalse); });
}

SQInteger IsInWorld(HSQUIRRELVM vm)
{
    return ReadCreature(vm, [](HSQUIRRELVM v, Model::Creature& creature)
                        { sq_pushbool(v, GetWorldSpace(creature) != nullptr ? SQTrue : SQFalse); });
}

SQInteger GetX(HSQUIRRELVM vm)
{
    return ReadCreature(vm, [](HSQUIRRELVM v, Model::Creature& creature)
                        { sq_pushinteger(v, creature.GetCurrentTile().x); });
}

SQInteger GetY(HSQUIRRELVM vm)
{
    return ReadCreature(vm, [](HSQUIRRELVM v, Model::Creature& creature)
                        { sq_pushinteger(v, creature.GetCurrentTile().y); });
}

SQInteger GetZ(HSQUIRRELVM vm)
{
    return ReadCreature(vm, [](HSQUIRRELVM v, Model::Creature& creature)
                        { sq_pushinteger(v, creature.GetCurrentTile().z); });
}

// The map number of the creature's space, -1 outside the world or in a space without a map (as
// "~at" reports it).
SQInteger GetMap(HSQUIRRELVM vm)
{
    return ReadCreature(vm,
                        [](HSQUIRRELVM v, Model::Creature& creature)
                        {
                            std::int32_t map = -1;
                            if (SpriteLocation* space = GetWorldSpace(creature); space == nullptr || !space->GetTileMapId(map))
                                map = -1;
                            sq_pushinteger(v, map);
                        });
}

const ScriptClassBinding& CreatureBinding()
{
    static const ScriptClassBinding binding = []
    {
        ScriptClassBinding made(kCreatureScriptClass);
        made.AddMethod(u"GetName", &GetName);
        made.AddMethod(u"GetLevel", &GetLevel);
        made.AddMethod(u"IsDead", &IsDead);
        made.AddMethod(u"IsInWorld", &IsInWorld);
        made.AddMethod(u"GetX", &GetX);
        made.AddMethod(u"GetY", &GetY);
        made.AddMethod(u"GetZ", &GetZ);
        made.AddMethod(u"GetMap", &GetMap);
        return made;
    }();
    return binding;
}

const ScriptClassBinding& PlayerBinding()
{
    static const ScriptClassBinding binding = []
    {
        ScriptClassBinding made(kPlayerScriptClass);
        made.SetBaseName(kCreatureScriptClass);
        return made;
    }();
    return binding;
}

} // namespace

void ClientScriptInstaller::Install(ScriptHost* host, ScriptManager* manager)
{
    if (host == nullptr || manager == nullptr)
        ThrowNullPointerException("##variable");
    if (host != m_host || m_creatureTag == 0)
    {
        m_creatureTag = CreatureBinding().Register(host, manager, typeid(Model::Creature));
        m_playerTag = PlayerBinding().Register(host, manager, typeid(Model::Player));
        m_host = host;
        return;
    }
    HSQUIRRELVM vm = manager->GetVm()->GetHandle();
    CreatureBinding().CreateClass(vm, m_creatureTag);
    PlayerBinding().CreateClass(vm, m_playerTag);
}

void ClientScriptInstaller::Trace()
{
    GC::AddRoot(m_host);
}

Model::Creature* GetScriptCreature(HSQUIRRELVM vm, SQInteger index)
{
    if (sq_gettype(vm, index) != OT_INSTANCE)
        return nullptr;
    // Only the registered classes (and script classes derived from them, which inherit the tag)
    // carry these tags, and only bindings of engine objects set their user pointers; a script's
    // own instance has none.
    SQUserPointer tag = nullptr;
    ScriptHost* host = GetScriptRuntime(vm);
    if (host == nullptr || sq_gettypetag(vm, index, &tag) < 0)
        return nullptr;
    const std::u16string className =
        host->GetClassNameForTag(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tag)));
    if (className != kCreatureScriptClass && className != kPlayerScriptClass)
        return nullptr;
    SQUserPointer pointer = nullptr;
    if (sq_getinstanceup(vm, index, &pointer, nullptr) < 0 || pointer == nullptr)
        return nullptr;
    return dynamic_cast<Model::Creature*>(static_cast<GCObject*>(pointer));
}

} // namespace Corvanth::Script
