#pragma once
// An insertion-ordered hash map from values to values: the storage of tables and class members.
// Keys compare by type and payload, strings by their text.

#include "script/vm/Value.h"

#include <vector>

namespace Corvanth::Script
{

class CollectionMarker;

class ValueMap
{
public:
    Value* Find(const SQObject& key);
    const Value* Find(const SQObject& key) const;
    // Inserts or replaces.
    void Insert(const SQObject& key, const Value& value);
    bool Remove(const SQObject& key);
    std::size_t Size() const { return m_count; }
    void Clear();

    // Iteration in insertion order: returns the position after the next live entry at or after
    // position, or -1 when there is none.
    int Next(int position, Value& key, Value& value) const;
    void MarkAll(CollectionMarker& marker) const;

    static bool KeysEqual(const SQObject& left, const SQObject& right);
    static std::uint32_t HashKey(const SQObject& key);

private:
    struct Entry
    {
        Value key;
        Value value;
    };

    int FindSlot(const SQObject& key, std::uint32_t hash) const;
    void Rebuild(std::size_t capacity);

    std::vector<Entry> m_entries;
    std::vector<std::int32_t> m_slots;
    std::size_t m_count = 0;
};

} // namespace Corvanth::Script
