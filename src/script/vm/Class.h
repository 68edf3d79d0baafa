#pragma once
// A script class: fields with their defaults (copied into each instance), methods and static
// members, an optional base whose members it starts from, and a type tag for native code.

#include "script/vm/Collectable.h"
#include "script/vm/ValueMap.h"

#include <vector>

namespace Corvanth::Script
{

class Class : public Collectable
{
public:
    static Class* Create(VmState* vm, Class* base);

    // A member: a field (index into the instance's values) or a shared value (method, static).
    struct Member
    {
        bool isField;
        std::int32_t index;
    };
    bool FindMember(const SQObject& key, Member& member) const
    {
        const Value* found = m_members.Find(key);
        if (!found)
            return false;
        member = Unpack(*found);
        return true;
    }
    // A member by name with a lookup hint (see Instruction::hint).
    [[gnu::always_inline]] bool FindMember(const String* name, Member& member, std::int32_t& hint)
    {
        const Value* found = m_members.FindName(name, hint);
        if (!found)
            return false;
        member = Unpack(*found);
        return true;
    }
    // Adds or replaces a member; functions and statics are shared, other values are fields.
    void AddMember(const SQObject& key, const Value& value, bool isStatic);
    // The value a class lookup gives: the default of a field, or the shared value.
    const Value& MemberValue(const Member& member) const
    {
        return member.isField ? m_fieldDefaults[member.index] : m_shared[member.index];
    }
    Value& MemberSlot(const Member& member)
    {
        return member.isField ? m_fieldDefaults[member.index] : m_shared[member.index];
    }
    // A method or static member by name; null when absent or a field.
    const Value* FindShared(const SQObject& key) const;
    bool DerivesFrom(const Class* other) const;

    Class* Base() const { return m_base.IsNull() ? nullptr : m_base.AsClass(); }
    const Value& BaseValue() const { return m_base; }
    const std::vector<Value>& FieldDefaults() const { return m_fieldDefaults; }
    const ValueMap& Members() const { return m_members; }

    // The attributes of the class (`</ ... />` before its body) and of its members by name.
    Value m_attributes;
    Value m_memberAttributes;

    SQUserPointer m_typeTag = nullptr;
    // Set once an instance exists: members can no longer be added.
    bool m_locked = false;

    void Mark(CollectionMarker& marker) override;
    void ClearReferences() override;

private:
    Class(VmState* vm, Class* base);

    static Member Unpack(const Value& packed)
    {
        return {(packed.AsInteger() & 1) != 0, packed.AsInteger() >> 1};
    }

    Value m_base;
    // name -> (index << 1) | isField
    ValueMap m_members;
    std::vector<Value> m_fieldDefaults;
    std::vector<Value> m_shared;
};

} // namespace Corvanth::Script
