/*
 * Builds script classes by copying: a derived class starts with its base's member map, field
 * defaults, shared values and type tag, so a member lookup searches one map and never walks up the
 * bases. The map gives a packed index into one of two vectors, which AddMember writes and
 * FindShared reads. The base link remains for DerivesFrom and for the collector.
 */
#include "script/vm/Class.h"

namespace Corvanth::Script
{

Class::Class(VmState* vm, Class* base) : Collectable(OT_CLASS, vm), m_base(Value::FromObject(base))
{
    if (base)
    {
        m_members = base->m_members;
        m_fieldDefaults = base->m_fieldDefaults;
        m_shared = base->m_shared;
        m_typeTag = base->m_typeTag;
    }
}

Class* Class::Create(VmState* vm, Class* base)
{
    return new Class(vm, base);
}

void Class::AddMember(const SQObject& key, const Value& value, bool isStatic)
{
    bool isField = !isStatic && value._type != OT_CLOSURE && value._type != OT_NATIVECLOSURE;
    Member member;
    if (FindMember(key, member) && member.isField == isField)
    {
        MemberSlot(member) = value;
        return;
    }
    // A name that changes kind gets a new slot and its old one stays behind, so the indexes of
    // other members hold. The third field has index 2 and packs to (2 << 1) | 1 = 5.
    std::vector<Value>& store = isField ? m_fieldDefaults : m_shared;
    store.push_back(value);
    SQInteger packed = static_cast<SQInteger>((store.size() - 1) << 1) | (isField ? 1 : 0);
    m_members.Insert(key, Value::Integer(packed));
}

const Value* Class::FindShared(const SQObject& key) const
{
    Member member;
    if (!FindMember(key, member) || member.isField)
        return nullptr;
    return &m_shared[member.index];
}

bool Class::DerivesFrom(const Class* other) const
{
    for (const Class* current = this; current; current = current->Base())
        if (current == other)
            return true;
    return false;
}

void Class::Mark(CollectionMarker& marker)
{
    marker.Mark(m_base);
    marker.Mark(m_attributes);
    marker.Mark(m_memberAttributes);
    m_members.MarkAll(marker);
    for (const Value& value : m_fieldDefaults)
        marker.Mark(value);
    for (const Value& value : m_shared)
        marker.Mark(value);
}

void Class::ClearReferences()
{
    m_base.SetNull();
    m_attributes.SetNull();
    m_memberAttributes.SetNull();
    m_members.Clear();
    // Moving the vectors out first means the members are already empty when the old values are
    // released at the end of the function.
    std::vector<Value> fields = std::move(m_fieldDefaults);
    std::vector<Value> shared = std::move(m_shared);
    m_fieldDefaults.clear();
    m_shared.clear();
}

} // namespace Corvanth::Script
