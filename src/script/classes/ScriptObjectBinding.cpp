/*
 * Ties engine objects to script values in two ways, depending on who owns them. Collectable
 * objects are stored as an instance's user pointer with a mark hook, while reference-counted ones
 * take a reference on binding and give it back in a release hook. The getters read the pointers
 * back and must be paired with the matching binding function, since a user pointer carries no
 * type.
 */
#include "script/classes/ScriptObjectBinding.h"

#include "core/Exceptions.h"
#include "script/machine/ScriptError.h"
#include "script/machine/ScriptStackGuards.h"
#include "script/objects/squirrelobject.h"

namespace Corvanth::Script
{

namespace
{

SQInteger ReleaseUserDataObject(SQUserPointer pointer, SQInteger)
{
    // For userdata the hook receives the address of the payload, which holds the object pointer,
    // hence the extra dereference. ReleaseInstanceObject gets the object pointer directly.
    if (const auto* object = *static_cast<const RefCounted* const*>(pointer))
        object->Release();
    return 1;
}

SQInteger ReleaseInstanceObject(SQUserPointer pointer, SQInteger)
{
    if (const auto* object = static_cast<const RefCounted*>(pointer))
        object->Release();
    return 1;
}

} // namespace

void BindInstanceObject(HSQUIRRELVM vm, SQInteger index, GCObject* object)
{
    // The pointer is stored as a GCObject*, so a reader has to cast it back to exactly that type
    // before casting further down, as GetScriptCreature does.
    sq_setinstanceup(vm, index, object);
    if (object != nullptr)
        SetInstanceMarkHook(vm, index, &MarkInstanceObject);
}

SQRESULT GetInstanceObject(HSQUIRRELVM vm, SQInteger index, SQUserPointer* pointer)
{
    *pointer = nullptr;
    if (sq_gettype(vm, index) != OT_INSTANCE)
        return sq_throwerror(vm, u"bad instance");
    return sq_getinstanceup(vm, index, pointer, nullptr);
}

SQUserPointer GetInstanceObject(HSQUIRRELVM vm, SQInteger index)
{
    SQUserPointer pointer = nullptr;
    // The status is dropped, but the pointer was set to null first, so a slot that is no instance
    // yields null.
    GetInstanceObject(vm, index, &pointer);
    return pointer;
}

void PushRefCountedUserData(HSQUIRRELVM vm, const RefCounted* object)
{
    auto* slot = static_cast<const RefCounted**>(sq_newuserdata(vm, sizeof(const RefCounted*)));
    if (slot == nullptr)
        ThrowNullPointerException("##variable");
    *slot = object;
    // The hook is set after the slot is filled, so it cannot read an unset pointer. The reference
    // added below is the one it releases.
    sq_setreleasehook(vm, -1, &ReleaseUserDataObject);
    if (object != nullptr)
        object->AddRef();
}

void BindInstanceRefCounted(HSQUIRRELVM vm, SQInteger index, const RefCounted* object)
{
    // Bind an instance once: the hook releases just the pointer stored when the instance is freed.
    sq_setinstanceup(vm, index, const_cast<RefCounted*>(object));
    sq_setreleasehook(vm, index, &ReleaseInstanceObject);
    if (object != nullptr)
        object->AddRef();
}

RefPtr<const RefCounted> GetUserDataRefCounted(HSQUIRRELVM vm, SQInteger index)
{
    SQUserPointer data = nullptr;
    // The userdata must come from PushRefCountedUserData, because its payload is read as a single
    // object pointer.
    if (sq_getuserdata(vm, index, &data, nullptr) < 0 || data == nullptr)
        return {};
    return RefPtr<const RefCounted>(*static_cast<const RefCounted* const*>(data));
}

RefPtr<const RefCounted> GetInstanceRefCounted(HSQUIRRELVM vm, SQInteger index)
{
    return RefPtr<const RefCounted>(static_cast<const RefCounted*>(GetInstanceObject(vm, index)));
}

void RegisterScriptFunction(HSQUIRRELVM vm, SQFUNCTION function, std::u16string_view name, SQInteger parameterCount,
                            std::u16string_view typeMask)
{
    ScriptStackCheck check(vm, 0);
    sq_pushstring(vm, name.data(), static_cast<SQInteger>(name.size()));
    sq_newclosure(vm, function, 0);
    const std::u16string mask(typeMask);
    // The check applies to the closure on top, so it follows sq_newclosure. The count includes
    // "this": 2 means one argument. An empty mask is passed as null, which turns type checking
    // off.
    sq_setparamscheck(vm, parameterCount, mask.empty() ? nullptr : mask.c_str());
    const std::u16string closureName(name);
    sq_setnativeclosurename(vm, -1, closureName.c_str());
    if (sq_newslot(vm, -3, SQFalse) < 0)
    {
        // The name and the closure are dropped, so the target table is on top again before the
        // throw.
        sq_pop(vm, 2);
        throw ScriptError("Function registration failed.");
    }
    check.Check();
}

} // namespace Corvanth::Script
