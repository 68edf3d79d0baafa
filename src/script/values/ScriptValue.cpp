/*
 * Carries a value between C++ and the Squirrel stack as a type tag plus an owned holder of the
 * matching class. Setters replace both together, getters check the tag before casting the holder,
 * and Push and Pull translate to and from stack slots. Engine objects cross as script instances,
 * which needs the manager and the host registered in the VM. ScriptArguments collects such values
 * for a call and recycles its vector storage per thread, since argument lists are short-lived.
 */
#include "script/values/ScriptValue.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "script/classes/ScriptClassBinding.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptManager.h"
#include "script/objects/squirrelobject.h"

#include <stdexcept>
#include <typeinfo>

namespace Corvanth::Script
{

// The holder has a single owner, so a copy gets a holder of its own. For the two object kinds just
// the pointer is copied, and both values refer to the same object.
ScriptValue::ScriptValue(const ScriptValue& other)
    : Traceable(other), m_holder(Copy(other.m_holder.get())), m_type(other.m_type)
{
}

ScriptValue& ScriptValue::operator=(const ScriptValue& other)
{
    if (this != &other)
        Hold(Copy(other.m_holder.get()), other.m_type);
    return *this;
}

// The moved-from holder is null, so its tag must fall back to Empty as well; otherwise a getter
// would pass the type check and dereference null.
ScriptValue::ScriptValue(ScriptValue&& other) noexcept
    : Traceable(other), m_holder(std::move(other.m_holder)), m_type(std::exchange(other.m_type, ScriptValueType::Empty))
{
}

ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept
{
    if (this != &other)
    {
        m_holder = std::move(other.m_holder);
        m_type = std::exchange(other.m_type, ScriptValueType::Empty);
    }
    return *this;
}

std::unique_ptr<ScriptValueHolder> ScriptValue::Copy(const ScriptValueHolder* holder)
{
    if (holder == nullptr)
        return nullptr;
    // The holder's own type names its concrete class, which is what makes each static_cast below
    // valid.
    switch (holder->GetType())
    {
    case ScriptValueType::Bool:
        return std::make_unique<ScriptBoolHolder>(static_cast<const ScriptBoolHolder*>(holder)->GetContent());
    case ScriptValueType::Integer:
        return std::make_unique<ScriptIntegerHolder>(static_cast<const ScriptIntegerHolder*>(holder)->GetContent());
    case ScriptValueType::Float:
        return std::make_unique<ScriptFloatHolder>(static_cast<const ScriptFloatHolder*>(holder)->GetContent());
    case ScriptValueType::String:
        return std::make_unique<ScriptStringHolder>(static_cast<const ScriptStringHolder*>(holder)->GetContent());
    case ScriptValueType::Object:
        return std::make_unique<ScriptObjectHolder>(static_cast<const ScriptObjectHolder*>(holder)->GetContent());
    case ScriptValueType::ScriptObject:
        return std::make_unique<ScriptObjectReferenceHolder>(
            static_cast<const ScriptObjectReferenceHolder*>(holder)->GetContent());
    case ScriptValueType::Empty: break;
    }
    return nullptr;
}

void ScriptValue::SetBool(SQBool value)
{
    Hold(std::make_unique<ScriptBoolHolder>(value), ScriptValueType::Bool);
}

void ScriptValue::SetInteger(std::int32_t value)
{
    Hold(std::make_unique<ScriptIntegerHolder>(value), ScriptValueType::Integer);
}

void ScriptValue::SetFloat(float value)
{
    Hold(std::make_unique<ScriptFloatHolder>(value), ScriptValueType::Float);
}

void ScriptValue::SetString(std::u16string_view value)
{
    Hold(std::make_unique<ScriptStringHolder>(std::u16string(value)), ScriptValueType::String);
}

void ScriptValue::SetObject(GCObject* object)
{
    // Null becomes Empty, so a value tagged Object has a real object behind it, and Push can
    // dereference it without a test.
    if (object == nullptr)
        Clear();
    else
        Hold(std::make_unique<ScriptObjectHolder>(object), ScriptValueType::Object);
}

void ScriptValue::SetScriptObject(squirrelobject* object)
{
    if (object == nullptr)
        Clear();
    else
        Hold(std::make_unique<ScriptObjectReferenceHolder>(object), ScriptValueType::ScriptObject);
}

template <typename Holder>
const Holder& ScriptValue::Content(ScriptValueType kind) const
{
    // The tag must match exactly, since the cast below checks nothing itself. An Empty value has
    // no holder and is stopped here too.
    if (GetType() != kind)
        throw std::runtime_error("Squirrel parameter is not that type.");
    return static_cast<const Holder&>(*m_holder);
}

SQBool ScriptValue::GetBool() const
{
    return Content<ScriptBoolHolder>(ScriptValueType::Bool).GetContent();
}

std::int32_t ScriptValue::GetInteger() const
{
    return Content<ScriptIntegerHolder>(ScriptValueType::Integer).GetContent();
}

float ScriptValue::GetFloat() const
{
    // The one conversion among the getters: an integer reads as a float, though GetInteger on a
    // float throws. Above 16777216 the result may be rounded, so 16777217 reads as 16777216.
    if (IsInteger())
        return static_cast<float>(GetInteger());
    return Content<ScriptFloatHolder>(ScriptValueType::Float).GetContent();
}

const std::u16string& ScriptValue::GetString() const
{
    return Content<ScriptStringHolder>(ScriptValueType::String).GetContent();
}

GCObject* ScriptValue::GetObject() const
{
    return Content<ScriptObjectHolder>(ScriptValueType::Object).GetContent();
}

squirrelobject* ScriptValue::GetScriptObject() const
{
    return Content<ScriptObjectReferenceHolder>(ScriptValueType::ScriptObject).GetContent();
}

void ScriptValue::Push(HSQUIRRELVM vm) const
{
    if (vm == nullptr)
        ThrowNullPointerException("##variable");
    switch (GetType())
    {
    case ScriptValueType::Bool:
        sq_pushbool(vm, static_cast<const ScriptBoolHolder&>(*m_holder).GetContent() != 0 ? SQTrue : SQFalse);
        return;
    case ScriptValueType::Float: sq_pushfloat(vm, static_cast<const ScriptFloatHolder&>(*m_holder).GetContent()); return;
    case ScriptValueType::Integer:
        sq_pushinteger(vm, static_cast<const ScriptIntegerHolder&>(*m_holder).GetContent());
        return;
    case ScriptValueType::String:
    {
        const std::u16string& text = GetString();
        // The length is passed along, so zero units inside the text do not cut it short.
        sq_pushstring(vm, text.data(), static_cast<SQInteger>(text.size()));
        return;
    }
    case ScriptValueType::Empty: sq_pushnull(vm); return;
    case ScriptValueType::Object:
    {
        ScriptManager* manager = GetScriptEnvironment(vm);
        ScriptHost* host = GetScriptRuntime(vm);
        // The host supplies the class name and the manager makes the instance. If either is
        // missing, control reaches the throw at the end.
        if (manager == nullptr || host == nullptr)
            break;
        GCObject* object = GetObject();
        // typeid on the dereferenced object gives its dynamic type, so the class is chosen by what
        // the object really is, not by the GCObject pointer.
        const std::string typeName = GetScriptEngineTypeName(typeid(*object));
        const std::u16string className = host->GetClassName(typeName);
        if (className.empty())
            throw NotSupportedException("Parameter is a GC object without a proper type. Can't push.\n\nType: " +
                                        typeName);
        // A name with an "@" part loads its script first, so pushing an object can compile and run
        // code.
        manager->ResolveClass(className, object);
        return;
    }
    case ScriptValueType::ScriptObject: GetScriptObject()->Push(vm); return;
    }
    throw NotSupportedException("Parameter type is not supported for push().");
}

void ScriptValue::Pull(HSQUIRRELVM vm, SQInteger index, bool strict)
{
    if (vm == nullptr)
        ThrowNullPointerException("##variable");
    // The result is built aside and moved in at the end, so a throw in strict mode leaves the old
    // value as it was.
    ScriptValue pulled;
    switch (sq_gettype(vm, index))
    {
    case OT_BOOL:
    {
        SQBool value = SQFalse;
        sq_getbool(vm, index, &value);
        pulled.SetBool(value);
        break;
    }
    case OT_INTEGER:
    {
        SQInteger value = 0;
        sq_getinteger(vm, index, &value);
        pulled.SetInteger(value);
        break;
    }
    case OT_FLOAT:
    {
        SQFloat value = 0;
        sq_getfloat(vm, index, &value);
        pulled.SetFloat(value);
        break;
    }
    case OT_STRING:
    {
        const SQChar* text = nullptr;
        sq_getstring(vm, index, &text);
        // The size comes from the VM, so zero units survive. SetString copies the text, which lets
        // the value outlive the stack slot.
        pulled.SetString(std::u16string_view(text, static_cast<std::size_t>(sq_getsize(vm, index))));
        break;
    }
    case OT_INSTANCE:
    {
        SQUserPointer pointer = nullptr;
        // The null type tag accepts an instance of any class. The pointer stays null for an
        // instance with no engine object behind it.
        sq_getinstanceup(vm, index, &pointer, nullptr);
        if (pointer != nullptr)
        {
            // An instance bound to an engine object unwraps to that object, so a pushed object
            // comes back as the same pointer, not as a script reference.
            pulled.SetObject(static_cast<GCObject*>(pointer));
            break;
        }
        ScriptManager* manager = GetScriptEnvironment(vm);
        if (manager != nullptr && GetScriptRuntime(vm) != nullptr)
        {
            // A purely scripted instance is kept through a counted reference, so it survives after
            // its slot is popped.
            pulled.SetScriptObject(GC::New<squirrelobject>(manager->GetVm(), index));
            break;
        }
        if (strict)
            throw NotSupportedException("Type being pulled is not supported without passing r, e.");
        break;
    }
    // Script null is valid in strict mode too and gives Empty, which Push turns back into null.
    case OT_NULL: break;
    default:
        // Other types, such as tables, arrays and closures, throw in strict mode and otherwise
        // give Empty.
        if (strict)
            throw NotSupportedException("Type being pulled is not supported.");
        break;
    }
    *this = std::move(pulled);
}

void ScriptValue::Trace()
{
    // These two kinds are the ones whose holders point at collectable objects; the others have
    // nothing to trace.
    if (IsObject())
        GC::AddRoot(GetObject());
    else if (IsScriptObject())
        GC::AddRoot(GetScriptObject());
}

void PopScriptValue(HSQUIRRELVM vm, bool strict, ScriptValue& value)
{
    // Read before the pop, because the slot may hold the last reference to the value.
    value.Pull(vm, -1, strict);
    sq_pop(vm, 1);
}

namespace
{

constexpr std::size_t kSpareArgumentCapacity = 4;

std::vector<ScriptValue>& SpareArgumentStorage()
{
    // One spare per thread needs no lock.
    static thread_local std::vector<ScriptValue> spare;
    return spare;
}

} // namespace

ScriptArguments::~ScriptArguments()
{
    // The values are destroyed before the storage is set aside, so the spare keeps bare capacity
    // and no object pointers that nobody traces.
    m_values.clear();
    std::vector<ScriptValue>& spare = SpareArgumentStorage();
    // Capacities from 4 to 16 are kept, and a list that grew to 32 is freed. With a spare already
    // stored, this list's storage is freed as well.
    if (spare.capacity() == 0 && m_values.capacity() >= kSpareArgumentCapacity &&
        m_values.capacity() <= 4 * kSpareArgumentCapacity)
        spare.swap(m_values);
}

void ScriptArguments::TakeSpareStorage()
{
    std::vector<ScriptValue>& spare = SpareArgumentStorage();
    // Swapping with a list that has no storage yet leaves the spare at capacity 0, so a nested
    // list on the same thread reserves its own.
    if (spare.capacity() != 0)
        m_values.swap(spare);
    else
        m_values.reserve(kSpareArgumentCapacity);
}

const ScriptValue& ScriptArguments::At(std::int32_t index) const
{
    // The unsigned cast turns -1 into 4294967295, so one comparison rejects negative and too large
    // indices.
    if (static_cast<std::uint32_t>(index) >= m_values.size())
        throw std::out_of_range("index: Out of range.");
    return m_values[static_cast<std::size_t>(index)];
}

void ScriptArguments::PushObject(GCObject* object)
{
    ScriptValue value;
    // A null object is added as an Empty value, so the arguments after it keep their positions.
    value.SetObject(object);
    Values().push_back(std::move(value));
}

void ScriptArguments::PushInteger(std::int32_t value)
{
    ScriptValue made;
    made.SetInteger(value);
    Values().push_back(std::move(made));
}

void ScriptArguments::PushFloat(float value)
{
    ScriptValue made;
    made.SetFloat(value);
    Values().push_back(std::move(made));
}

void ScriptArguments::PushFromStack(HSQUIRRELVM vm, SQInteger first, SQInteger count, bool strict)
{
    if (vm == nullptr)
        ThrowNullPointerException("##variable");
    if (count < 0)
        throw std::invalid_argument("count: Must not be negative.");
    // Summed in 64 bits, because the 32-bit sum could itself overflow: first 2147483647 with count
    // 1 gives 2147483648 and is rejected.
    if (static_cast<std::int64_t>(first) + count > 2147483647)
        throw std::invalid_argument("count: Must not make indices loop over.");
    for (SQInteger i = 0; i < count; ++i)
    {
        ScriptValue value;
        // A negative first counts from the top: -3 with count 3 reads -3, -2 and -1. If a pull
        // throws, the values already added stay in the list.
        value.Pull(vm, first + i, strict);
        Values().push_back(std::move(value));
    }
}

void ScriptArguments::PushAll(HSQUIRRELVM vm) const
{
    // The first argument ends up deepest, the order in which a Squirrel call expects its
    // parameters. If one push throws, the earlier ones remain on the stack for the caller to
    // remove.
    for (const ScriptValue& value : m_values)
        value.Push(vm);
}

void ScriptArguments::Trace()
{
    for (ScriptValue& value : m_values)
        GC::TraceMember(value);
}

} // namespace Corvanth::Script
