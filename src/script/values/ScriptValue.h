#pragma once
// The one value exchanged between engine code and scripts: a bool, integer, float, string, null,
// an engine object (a script instance of its registered class) or a script object held by
// reference. Copies never share their content. Main thread.

#include "core/GCObject.h"
#include "core/RefCounted.h"
#include "script/vm/Squirrel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <string>
#include <vector>

namespace Corvanth::Script
{

class squirrelobject;

enum class ScriptValueType
{
    Empty,
    Bool,
    Integer,
    Float,
    String,
    Object,
    ScriptObject,
};

// The immutable content of a non-empty value.
class ScriptValueHolder : public RefCounted
{
public:
    virtual RefPtr<ScriptValueHolder> Clone() const = 0;
    virtual ScriptValueType GetType() const = 0;
};

// A per-thread list of freed blocks of one size, kept short.
template <std::size_t BlockSize>
class ScriptHolderBlocks
{
public:
    static void* Take(std::size_t size)
    {
        List& list = GetList();
        if (size != BlockSize || list.first == nullptr)
            return ::operator new(size);
        Block* block = list.first;
        list.first = block->next;
        --list.count;
        return block;
    }
    static void Give(void* pointer) noexcept
    {
        List& list = GetList();
        if (pointer == nullptr)
            return;
        if (list.count >= kMaxKept)
            return ::operator delete(pointer);
        auto* block = static_cast<Block*>(pointer);
        block->next = list.first;
        list.first = block;
        ++list.count;
    }

private:
    static constexpr std::size_t kMaxKept = 64;
    struct Block
    {
        Block* next;
    };
    struct List
    {
        Block* first = nullptr;
        std::size_t count = 0;
        ~List()
        {
            while (first)
                ::operator delete(std::exchange(first, first->next));
        }
    };
    static List& GetList()
    {
        static thread_local List list;
        return list;
    }
};

template <typename T, ScriptValueType Kind>
class ScriptValueHolderOf final : public ScriptValueHolder
{
public:
    explicit ScriptValueHolderOf(T content) : m_content(std::move(content)) {}

    RefPtr<ScriptValueHolder> Clone() const override { return MakeRef<ScriptValueHolderOf>(m_content); }
    ScriptValueType GetType() const override { return Kind; }
    const T& GetContent() const { return m_content; }

    // Holders are made and dropped for every value passed to and from a script call: freed
    // blocks are kept per thread for the next holder of the same kind.
    static void* operator new(std::size_t size) { return ScriptHolderBlocks<sizeof(ScriptValueHolderOf)>::Take(size); }
    static void operator delete(void* block) noexcept { ScriptHolderBlocks<sizeof(ScriptValueHolderOf)>::Give(block); }

private:
    T m_content;
};

using ScriptBoolHolder = ScriptValueHolderOf<SQBool, ScriptValueType::Bool>;
using ScriptIntegerHolder = ScriptValueHolderOf<std::int32_t, ScriptValueType::Integer>;
using ScriptFloatHolder = ScriptValueHolderOf<float, ScriptValueType::Float>;
using ScriptStringHolder = ScriptValueHolderOf<std::u16string, ScriptValueType::String>;
using ScriptObjectHolder = ScriptValueHolderOf<GCObject*, ScriptValueType::Object>;
using ScriptObjectReferenceHolder = ScriptValueHolderOf<squirrelobject*, ScriptValueType::ScriptObject>;

class ScriptValue : public virtual Traceable
{
public:
    ScriptValue() = default;
    ScriptValue(const ScriptValue& other);
    ScriptValue& operator=(const ScriptValue& other);
    ScriptValue(ScriptValue&& other) noexcept;
    ScriptValue& operator=(ScriptValue&& other) noexcept;
    virtual ~ScriptValue() = default;

    void Clear() { Hold(nullptr, ScriptValueType::Empty); }
    void SetBool(SQBool value);
    void SetInteger(std::int32_t value);
    void SetFloat(float value);
    void SetString(std::u16string_view value);
    // Null makes the value empty.
    void SetObject(GCObject* object);
    void SetScriptObject(squirrelobject* object);

    ScriptValueType GetType() const { return m_type; }
    bool IsEmpty() const { return GetType() == ScriptValueType::Empty; }
    bool IsBool() const { return GetType() == ScriptValueType::Bool; }
    bool IsInteger() const { return GetType() == ScriptValueType::Integer; }
    bool IsFloat() const { return GetType() == ScriptValueType::Float; }
    bool IsNumber() const { return IsInteger() || IsFloat(); }
    bool IsString() const { return GetType() == ScriptValueType::String; }
    bool IsObject() const { return GetType() == ScriptValueType::Object; }
    bool IsScriptObject() const { return GetType() == ScriptValueType::ScriptObject; }

    // Each throws "Squirrel parameter is not that type." for another kind; GetFloat also takes
    // an integer.
    SQBool GetBool() const;
    std::int32_t GetInteger() const;
    float GetFloat() const;
    const std::u16string& GetString() const;
    GCObject* GetObject() const;
    squirrelobject* GetScriptObject() const;

    // Pushes exactly one slot, or nothing when it throws.
    void Push(HSQUIRRELVM vm) const;
    // Never moves the stack; a failure leaves the value as it was.
    void Pull(HSQUIRRELVM vm, SQInteger index, bool strict);

    void Trace() override;

private:
    template <typename Holder>
    const Holder& Content(ScriptValueType kind) const;
    static std::unique_ptr<ScriptValueHolder> Copy(const ScriptValueHolder* holder);
    void Hold(std::unique_ptr<ScriptValueHolder> holder, ScriptValueType type)
    {
        m_holder = std::move(holder);
        m_type = m_holder ? type : ScriptValueType::Empty;
    }

    // The value's own holder: never shared (copies copy it), so no count is taken on it.
    std::unique_ptr<ScriptValueHolder> m_holder;
    // The holder's kind, kept beside it so that tests and getters need no virtual call.
    ScriptValueType m_type = ScriptValueType::Empty;
};

// Pulls the top slot, then pops it.
void PopScriptValue(HSQUIRRELVM vm, bool strict, ScriptValue& value);

class ScriptArguments : public virtual Traceable
{
public:
    ScriptArguments() = default;
    ScriptArguments(const ScriptArguments&) = default;
    ScriptArguments& operator=(const ScriptArguments&) = default;
    virtual ~ScriptArguments();

    std::int32_t Count() const { return static_cast<std::int32_t>(m_values.size()); }
    const ScriptValue& At(std::int32_t index) const;
    void Append(const ScriptValue& value) { Values().push_back(value); }
    // A null object appends an empty value.
    void PushObject(GCObject* object);
    void PushInteger(std::int32_t value);
    void PushFloat(float value);
    void PushFromStack(HSQUIRRELVM vm, SQInteger first, SQInteger count, bool strict);
    void PushAll(HSQUIRRELVM vm) const;
    void Assign(const ScriptArguments& other) { m_values = other.m_values; }

    void Trace() override;

private:
    // Calls mostly take a few arguments, and a list lives for one call: the storage of a list
    // that ends is kept per thread for the next one.
    std::vector<ScriptValue>& Values()
    {
        if (m_values.capacity() == 0)
            TakeSpareStorage();
        return m_values;
    }
    void TakeSpareStorage();

    std::vector<ScriptValue> m_values;
};

} // namespace Corvanth::Script
