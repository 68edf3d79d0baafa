#pragma once
// An insertion-ordered hash map from values to values: the storage of tables and class members.
// Keys compare by type and payload, strings by their text.

#include "script/vm/String.h"
#include "script/vm/Value.h"

#include <vector>

namespace Corvanth::Script
{

class CollectionMarker;

class ValueMap
{
public:
    Value* Find(const SQObject& key)
    {
        int slot = FindSlot(key, HashKey(key));
        return slot < 0 ? nullptr : &m_entries[m_slots[slot]].value;
    }
    const Value* Find(const SQObject& key) const
    {
        int slot = FindSlot(key, HashKey(key));
        return slot < 0 ? nullptr : &m_entries[m_slots[slot]].value;
    }
    // Inserts or replaces.
    void Insert(const SQObject& key, const Value& value);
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

    struct Entry
    {
        Value key;
        Value value;
    };

    void Rebuild(std::size_t capacity);

    std::vector<Entry> m_entries;
    std::vector<std::int32_t> m_slots;
    std::size_t m_count = 0;
};

} // namespace Corvanth::Script
