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

ScriptValue::ScriptValue(const ScriptValue& other) : Traceable(other)
{
    if (other.m_holder)
        m_holder = other.m_holder->Clone();
}

ScriptValue& ScriptValue::operator=(const ScriptValue& other)
{
    if (this != &other)
        m_holder = other.m_holder ? other.m_holder->Clone() : RefPtr<ScriptValueHolder>();
    return *this;
}

void ScriptValue::SetBool(SQBool value)
{
    m_holder = MakeRef<ScriptBoolHolder>(value);
}

void ScriptValue::SetInteger(std::int32_t value)
{
    m_holder = MakeRef<ScriptIntegerHolder>(value);
}

void ScriptValue::SetFloat(float value)
{
    m_holder = MakeRef<ScriptFloatHolder>(value);
}

void ScriptValue::SetString(std::u16string_view value)
{
    m_holder = MakeRef<ScriptStringHolder>(std::u16string(value));
}

void ScriptValue::SetObject(GCObject* object)
{
    if (object == nullptr)
        m_holder.Reset();
    else
        m_holder = MakeRef<ScriptObjectHolder>(object);
}

void ScriptValue::SetScriptObject(squirrelobject* object)
{
    if (object == nullptr)
        m_holder.Reset();
    else
        m_holder = MakeRef<ScriptObjectReferenceHolder>(object);
}

template <typename Holder>
const Holder& ScriptValue::Content(ScriptValueType kind) const
{
    if (GetType() != kind)
        throw std::runtime_error("Squirrel parameter is not that type.");
    return dynamic_cast<const Holder&>(*m_holder);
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
    case ScriptValueType::Bool: sq_pushbool(vm, GetBool() != 0 ? SQTrue : SQFalse); return;
    case ScriptValueType::Float: sq_pushfloat(vm, GetFloat()); return;
    case ScriptValueType::Integer: sq_pushinteger(vm, GetInteger()); return;
    case ScriptValueType::String:
    {
        const std::u16string& text = GetString();
        sq_pushstring(vm, text.data(), static_cast<SQInteger>(text.size()));
        return;
    }
    case ScriptValueType::Empty: sq_pushnull(vm); return;
    case ScriptValueType::Object:
    {
        ScriptManager* manager = GetScriptEnvironment(vm);
        ScriptHost* host = GetScriptRuntime(vm);
        if (manager == nullptr || host == nullptr)
            break;
        GCObject* object = GetObject();
        const std::string typeName = GetScriptEngineTypeName(typeid(*object));
        const std::u16string className = host->GetClassName(typeName);
        if (className.empty())
            throw NotSupportedException("Parameter is a GC object without a proper type. Can't push.\n\nType: " +
                                        typeName);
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
        pulled.SetString(std::u16string_view(text, static_cast<std::size_t>(sq_getsize(vm, index))));
        break;
    }
    case OT_INSTANCE:
    {
        SQUserPointer pointer = nullptr;
        sq_getinstanceup(vm, index, &pointer, nullptr);
        if (pointer != nullptr)
        {
            pulled.SetObject(static_cast<GCObject*>(pointer));
            break;
        }
        ScriptManager* manager = GetScriptEnvironment(vm);
        if (manager != nullptr && GetScriptRuntime(vm) != nullptr)
        {
            pulled.SetScriptObject(GC::New<squirrelobject>(manager->GetVm(), index));
            break;
        }
        if (strict)
            throw NotSupportedException("Type being pulled is not supported without passing r, e.");
        break;
    }
    case OT_NULL: break;
    default:
        if (strict)
            throw NotSupportedException("Type being pulled is not supported.");
        break;
    }
    m_holder = std::move(pulled.m_holder);
}

void ScriptValue::Trace()
{
    if (IsObject())
        GC::AddRoot(GetObject());
    else if (IsScriptObject())
        GC::AddRoot(GetScriptObject());
}

void PopScriptValue(HSQUIRRELVM vm, bool strict, ScriptValue& value)
{
    value.Pull(vm, -1, strict);
    sq_pop(vm, 1);
}

const ScriptValue& ScriptArguments::At(std::int32_t index) const
{
    if (static_cast<std::uint32_t>(index) >= m_values.size())
        throw std::out_of_range("index: Out of range.");
    return m_values[static_cast<std::size_t>(index)];
}

void ScriptArguments::PushObject(GCObject* object)
{
    ScriptValue value;
    value.SetObject(object);
    m_values.push_back(std::move(value));
}

void ScriptArguments::PushInteger(std::int32_t value)
{
    ScriptValue made;
    made.SetInteger(value);
    m_values.push_back(std::move(made));
}

void ScriptArguments::PushFloat(float value)
{
    ScriptValue made;
    made.SetFloat(value);
    m_values.push_back(std::move(made));
}

void ScriptArguments::PushFromStack(HSQUIRRELVM vm, SQInteger first, SQInteger count, bool strict)
{
    if (vm == nullptr)
        ThrowNullPointerException("##variable");
    if (count < 0)
        throw std::invalid_argument("count: Must not be negative.");
    if (static_cast<std::int64_t>(first) + count > 2147483647)
        throw std::invalid_argument("count: Must not make indices loop over.");
    for (SQInteger i = 0; i < count; ++i)
    {
        ScriptValue value;
        value.Pull(vm, first + i, strict);
        m_values.push_back(std::move(value));
    }
}

void ScriptArguments::PushAll(HSQUIRRELVM vm) const
{
    for (const ScriptValue& value : m_values)
        value.Push(vm);
}

void ScriptArguments::Trace()
{
    for (ScriptValue& value : m_values)
        GC::TraceMember(value);
}

} // namespace Corvanth::Script
