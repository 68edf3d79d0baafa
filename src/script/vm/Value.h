#pragma once
// The script engine's value: a type and a payload; objects are reference counted. Values live
// on the VM stack and inside objects; everything runs on the thread that owns the VM.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Corvanth::Script
{

using SQInteger = std::int32_t;
using SQUnsignedInteger = std::uint32_t;
using SQFloat = float;
using SQChar = char16_t;
using SQBool = unsigned int;
using SQRESULT = int;
using SQUserPointer = void*;

inline constexpr SQRESULT SQ_OK = 0;
inline constexpr SQRESULT SQ_ERROR = -1;
inline constexpr SQBool SQTrue = 1;
inline constexpr SQBool SQFalse = 0;

enum SQObjectType : std::uint32_t
{
    OT_NULL,
    OT_BOOL,
    OT_INTEGER,
    OT_FLOAT,
    // Reference-counted kinds from here on.
    OT_STRING,
    OT_TABLE,
    OT_ARRAY,
    OT_CLOSURE,
    OT_NATIVECLOSURE,
    OT_CLASS,
    OT_INSTANCE,
    OT_GENERATOR,
    OT_THREAD,
    OT_USERDATA,
    // Counted but not collectable: they hold no strong references.
    OT_WEAKREF,
    OT_FUNCPROTO,
};

inline bool IsCounted(SQObjectType type) { return type >= OT_STRING; }

class Object;
class String;
class Table;
class Array;
class Closure;
class NativeClosure;
class Class;
class Instance;
class UserData;
class FunctionProto;
class VmState;
class WeakRef;

// The object handle of the sq_ interface: plain data, no ownership of its own.
struct SQObject
{
    SQObjectType _type = OT_NULL;
    union
    {
        SQInteger nInteger;
        SQFloat fFloat;
        SQBool nBool;
        Object* pObject;
        // The whole payload, for copies and for number writes: see Value.
        std::uint64_t nRaw;
    } _unVal{.nRaw = 0};
};
using HSQOBJECT = SQObject;

// Base of every counted object. The count is plain: the VM is single-threaded.
class Object
{
public:
    explicit Object(SQObjectType type) : m_type(type) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object()
    {
        if (m_weakRef)
            DetachWeakRef();
    }

    void AddRef() { ++m_refCount; }
    void Release()
    {
        if (--m_refCount == 0)
            Destroy();
    }
    SQObjectType GetType() const { return m_type; }
    std::uint32_t GetRefCount() const { return m_refCount; }

protected:
    // Deletes the object; collectable kinds first run their release hooks.
    virtual void Destroy() { delete this; }

    // Points the object's weak reference to null.
    void DetachWeakRef();

public:
    bool HasWeakRef() const { return m_weakRef != nullptr; }

private:
    friend class WeakRef;

    std::uint32_t m_refCount = 0;
    SQObjectType m_type;
    // The object's one weak reference, made on first request.
    WeakRef* m_weakRef = nullptr;
};

// An owning value: copying adds a reference, destruction releases it.
//
// Values move as two parts, the 4-byte type and the 8-byte payload, and numbers are written as
// the whole payload: the interpreter reads values it has just written, and a load that spans
// several earlier stores (a 16-byte copy after a type and a payload store, an 8-byte payload
// load after a 4-byte integer store) waits for them instead of taking their data directly.
class Value : public SQObject
{
public:
    Value() = default;
    Value(const SQObject& other) { CopyParts(other); Retain(); }
    Value(const Value& other) : SQObject() { CopyParts(other); Retain(); }
    Value(Value&& other) noexcept : SQObject()
    {
        CopyParts(other);
        other._type = OT_NULL;
    }
    ~Value() { Drop(); }

    // Assignment to a value known to be null, such as a stack slot above the top: nothing to
    // release.
    [[gnu::always_inline]] void InitFrom(const Value& other)
    {
        CopyParts(other);
        Retain();
    }

    // Both assignments take the new value before dropping the old one, which may own it.
    [[gnu::always_inline]] Value& operator=(const Value& other)
    {
        SQObjectType type = other._type;
        std::uint64_t payload = other._unVal.nRaw;
        if (IsCounted(type))
            other._unVal.pObject->AddRef();
        Replace(type, payload);
        return *this;
    }
    [[gnu::always_inline]] Value& operator=(Value&& other) noexcept
    {
        if (this != &other)
        {
            SQObjectType type = other._type;
            std::uint64_t payload = other._unVal.nRaw;
            other._type = OT_NULL;
            Replace(type, payload);
        }
        return *this;
    }

    static Value Integer(SQInteger value)
    {
        Value result;
        result._type = OT_INTEGER;
        result._unVal.nRaw = IntegerPayload(value);
        return result;
    }
    static Value Float(SQFloat value)
    {
        Value result;
        result._type = OT_FLOAT;
        result._unVal.nRaw = FloatPayload(value);
        return result;
    }
    static Value Bool(bool value)
    {
        Value result;
        result._type = OT_BOOL;
        result._unVal.nRaw = value ? 1 : 0;
        return result;
    }
    // Takes a new reference to the object.
    static Value FromObject(Object* object)
    {
        Value result;
        if (object)
        {
            result._type = object->GetType();
            result._unVal.pObject = object;
            object->AddRef();
        }
        return result;
    }

    [[gnu::always_inline]] void SetNull()
    {
        SQObjectType type = _type;
        Object* object = _unVal.pObject;
        _type = OT_NULL;
        if (IsCounted(type))
            object->Release();
    }
    void SetInteger(SQInteger value) { Replace(OT_INTEGER, IntegerPayload(value)); }
    void SetFloat(SQFloat value) { Replace(OT_FLOAT, FloatPayload(value)); }
    void SetBool(bool value) { Replace(OT_BOOL, value ? 1 : 0); }
    // The payload of a value already known to be an integer (or about to become one): no
    // reference to drop.
    void StoreInteger(SQInteger value) { _unVal.nRaw = IntegerPayload(value); }

    static std::uint64_t IntegerPayload(SQInteger value) { return static_cast<std::uint32_t>(value); }
    static std::uint64_t FloatPayload(SQFloat value) { return std::bit_cast<std::uint32_t>(value); }

    SQObjectType Type() const { return _type; }
    bool IsNull() const { return _type == OT_NULL; }
    SQInteger AsInteger() const { return _unVal.nInteger; }
    SQFloat AsFloat() const { return _unVal.fFloat; }
    Object* AsObject() const { return _unVal.pObject; }
    String* AsString() const { return reinterpret_cast<String*>(_unVal.pObject); }
    Table* AsTable() const { return reinterpret_cast<Table*>(_unVal.pObject); }
    Array* AsArray() const { return reinterpret_cast<Array*>(_unVal.pObject); }
    Closure* AsClosure() const { return reinterpret_cast<Closure*>(_unVal.pObject); }
    NativeClosure* AsNativeClosure() const { return reinterpret_cast<NativeClosure*>(_unVal.pObject); }
    Class* AsClass() const { return reinterpret_cast<Class*>(_unVal.pObject); }
    Instance* AsInstance() const { return reinterpret_cast<Instance*>(_unVal.pObject); }
    UserData* AsUserData() const { return reinterpret_cast<UserData*>(_unVal.pObject); }
    FunctionProto* AsProto() const { return reinterpret_cast<FunctionProto*>(_unVal.pObject); }

private:
    [[gnu::always_inline]] void CopyParts(const SQObject& other)
    {
        _type = other._type;
        _unVal.nRaw = other._unVal.nRaw;
    }
    // Takes the (already referenced) new value, then releases the old one.
    [[gnu::always_inline]] void Replace(SQObjectType type, std::uint64_t payload)
    {
        SQObjectType oldType = _type;
        Object* oldObject = _unVal.pObject;
        _type = type;
        _unVal.nRaw = payload;
        if (IsCounted(oldType))
            oldObject->Release();
    }
    void Retain()
    {
        if (IsCounted(_type))
            _unVal.pObject->AddRef();
    }
    void Drop()
    {
        if (IsCounted(_type))
            _unVal.pObject->Release();
    }
};

// The object a weak reference points to, null once it died.
Value WeakTarget(const SQObject& weakRef);

// A weak reference read from a container slot stands for its object.
[[gnu::always_inline]] inline void ResolveWeak(Value& value)
{
    if (value._type == OT_WEAKREF) [[unlikely]]
        value = WeakTarget(value);
}

// Falsy values: null, false, 0 and 0.0.
inline bool IsFalse(const SQObject& value)
{
    switch (value._type)
    {
    case OT_NULL: return true;
    case OT_BOOL: return value._unVal.nBool == 0;
    case OT_INTEGER: return value._unVal.nInteger == 0;
    case OT_FLOAT: return value._unVal.fFloat == 0.0f;
    default: return false;
    }
}

// A float as an integer: truncated, saturated at the integer range, NaN as 0.
inline SQInteger FloatToInteger(SQFloat value)
{
    if (!(value == value))
        return 0;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<SQInteger>(value);
}

// The script name of a type, as typeof gives it.
const char16_t* TypeName(SQObjectType type);

} // namespace Corvanth::Script
