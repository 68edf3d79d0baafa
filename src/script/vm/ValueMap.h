#pragma once
// An insertion-ordered hash map from values to values: the storage of tables and class members.
// Keys compare by type and payload, strings by their text.

#include "script/vm/String.h"
#include "script/vm/Value.h"

#include <utility>
#include <vector>

namespace Corvanth::Script
{

class CollectionMarker;

class ValueMap
{
public:
    Value* Find(const SQObject& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    const Value* Find(const SQObject& key) const
    {
        if (key._type == OT_STRING)
            return FindString(static_cast<String*>(key._unVal.pObject));
        if (m_dense)
        {
            std::uint32_t index = static_cast<std::uint32_t>(key._unVal.nInteger);
            return key._type == OT_INTEGER && index < m_entries.size() ? &m_entries[index].value : nullptr;
        }
        int slot = FindSlot(key, HashKey(key));
        return slot < 0 ? nullptr : &m_entries[m_slots[slot]].value;
    }
    // The lookup of a name with a hint (see Instruction::hint).
    [[gnu::always_inline]] Value* FindName(const String* key, std::int32_t& hint)
    {
        std::uint32_t at = static_cast<std::uint32_t>(hint);
        if (at < m_entries.size() && m_entries[at].key._unVal.pObject == key && m_entries[at].key._type == OT_STRING)
            return &m_entries[at].value;
        std::int32_t found = FindStringEntry(key);
        if (found < 0)
            return nullptr;
        hint = found;
        return &m_entries[found].value;
    }
    // Inserts or replaces.
    void Insert(const SQObject& key, const Value& value)
    {
        // The next key of a sequence: no index to update.
        if (m_dense && key._type == OT_INTEGER &&
            static_cast<std::uint32_t>(key._unVal.nInteger) == m_entries.size()) [[likely]]
        {
            m_entries.push_back({Value(key), value});
            ++m_count;
            return;
        }
        InsertIndexed(key, value);
    }
    bool Remove(const SQObject& key);
    std::size_t Size() const { return m_count; }
    void Clear();

    // Iteration in insertion order: returns the position after the next live entry at or after
    // position, or -1 when there is none.
    int Next(int position, Value& key, Value& value) const;
    void MarkAll(CollectionMarker& marker) const;

    static bool KeysEqual(const SQObject& left, const SQObject& right)
    {
        if (left._type != right._type)
            return false;
        switch (left._type)
        {
        case OT_NULL: return true;
        case OT_BOOL: return left._unVal.nBool == right._unVal.nBool;
        case OT_INTEGER: return left._unVal.nInteger == right._unVal.nInteger;
        case OT_FLOAT: return left._unVal.fFloat == right._unVal.fFloat;
        // Interned names are the same object; other texts compare by content.
        case OT_STRING: return left._unVal.pObject == right._unVal.pObject || StringsEqual(left, right);
        default: return left._unVal.pObject == right._unVal.pObject;
        }
    }
    static std::uint32_t HashKey(const SQObject& key)
    {
        if (key._type == OT_STRING)
            return StringHash(key);
        if (key._type == OT_INTEGER)
            return static_cast<std::uint32_t>(key._unVal.nInteger) * 2654435761u;
        return HashOther(key);
    }

private:
    static bool StringsEqual(const SQObject& left, const SQObject& right)
    {
        return static_cast<String*>(left._unVal.pObject)->Equals(static_cast<String*>(right._unVal.pObject));
    }
    static std::uint32_t StringHash(const SQObject& key) { return static_cast<String*>(key._unVal.pObject)->Hash(); }
    static std::uint32_t HashOther(const SQObject& key);
    // The lookup of a name, the most frequent one: members, variables, delegates.
    const Value* FindString(const String* key) const
    {
        std::int32_t found = FindStringEntry(key);
        return found < 0 ? nullptr : &m_entries[found].value;
    }
    // The entry position of a name, or -1.
    std::int32_t FindStringEntry(const String* key) const
    {
        if (m_slots.empty())
            return -1;
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = key->Hash() & mask;; i = (i + 1) & mask)
        {
            std::int32_t slot = m_slots[i];
            if (slot == -1)
                return -1;
            if (slot >= 0)
            {
                const Entry& entry = m_entries[slot];
                if (entry.key._type == OT_STRING &&
                    (entry.key._unVal.pObject == key || key->Equals(static_cast<String*>(entry.key._unVal.pObject))))
                    return slot;
            }
        }
    }
    int FindSlot(const SQObject& key, std::uint32_t hash) const
    {
        if (m_slots.empty())
            return -1;
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
        {
            std::int32_t slot = m_slots[i];
            if (slot == -1)
                return -1;
            if (slot >= 0 && KeysEqual(m_entries[slot].key, key))
                return static_cast<int>(i);
        }
    }
    void InsertIndexed(const SQObject& key, const Value& value);
    // Leaves the dense form: builds the index over the entries.
    void MakeIndexed();

    struct Entry
    {
        Value key;
        Value value;
    };

    static std::size_t CapacityFor(std::size_t count);
    void Rebuild(std::size_t capacity);

    // Entries in insertion order; removed ones keep their place with a null key.
    std::vector<Entry> m_entries;
    // The index: hash slots holding entry positions. A dense map (entry i has the key i, none
    // removed, the form of an array filled in order) has none: its keys are the positions.
    std::vector<std::int32_t> m_slots;
    std::size_t m_count = 0;
    bool m_dense = true;
};

} // namespace Corvanth::Script
