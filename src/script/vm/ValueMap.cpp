/*
 * Keeps entries in a vector in insertion order and finds them in one of two ways. While dense, an
 * integer key is its entry's position and no slots are needed; otherwise m_slots maps hashes to
 * entry positions by linear probing. Removal leaves a null-keyed entry behind, which Next skips
 * and the next Rebuild drops.
 */
#include "script/vm/ValueMap.h"

#include "script/vm/Collectable.h"
#include "script/vm/String.h"

#include <cstring>

namespace Corvanth::Script
{

namespace
{
// Slots hold entry positions, so both markers are negative and a test for >= 0 finds the occupied
// ones.
constexpr std::int32_t kEmpty = -1;
constexpr std::int32_t kRemoved = -2;
} // namespace

std::uint32_t ValueMap::HashOther(const SQObject& key)
{
    switch (key._type)
    {
    case OT_BOOL: return key._unVal.nBool;
    case OT_FLOAT:
    {
        std::uint32_t bits;
        std::memcpy(&bits, &key._unVal.fFloat, sizeof bits);
        return bits * 2654435761u;
    }
    default:
        // Hashes by address, so by identity; the shift drops low bits that allocation alignment
        // leaves mostly equal.
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key._unVal.pObject) >> 4) * 2654435761u;
    }
}

// Room for twice the live entries before the next rebuild.
std::size_t ValueMap::CapacityFor(std::size_t count)
{
    // Must stay a power of two, since probing masks with capacity - 1. For 5 entries the limit is
    // 20, which gives 32.
    std::size_t capacity = 8;
    while (capacity < count * 4)
        capacity *= 2;
    return capacity;
}

// Drops removed entries, then refills the slots, which also clears the kRemoved marks. Dropping
// entries shifts later ones down, so a position from Next does not survive it.
void ValueMap::Rebuild(std::size_t capacity)
{
    if (m_entries.size() != m_count)
    {
        std::vector<Entry> live;
        live.reserve(m_count + 1);
        for (Entry& entry : m_entries)
            if (entry.key._type != OT_NULL)
                live.push_back(std::move(entry));
        m_entries = std::move(live);
    }
    m_slots.assign(capacity, kEmpty);
    std::size_t mask = capacity - 1;
    for (std::size_t index = 0; index < m_entries.size(); ++index)
    {
        std::size_t i = HashKey(m_entries[index].key) & mask;
        while (m_slots[i] != kEmpty)
            i = (i + 1) & mask;
        m_slots[i] = static_cast<std::int32_t>(index);
    }
}

void ValueMap::MakeIndexed()
{
    m_dense = false;
    Rebuild(CapacityFor(m_count + 1));
}

void ValueMap::InsertIndexed(const SQObject& key, const Value& value)
{
    if (m_dense)
    {
        // As unsigned, a negative key becomes huge and fails the range test: -1 turns into
        // 4294967295.
        std::uint32_t index = static_cast<std::uint32_t>(key._unVal.nInteger);
        if (key._type == OT_INTEGER && index < m_entries.size())
        {
            m_entries[index].value = value;
            return;
        }
        MakeIndexed();
    }
    std::uint32_t hash = HashKey(key);
    int slot = FindSlot(key, hash);
    if (slot >= 0)
    {
        m_entries[m_slots[slot]].value = value;
        return;
    }
    // Entries (removed ones included) fill at most half of the slots.
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        Rebuild(CapacityFor(m_count + 1));
    std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    // Stops at an empty or a removed slot. Reusing a removed one is fine because FindSlot has
    // already shown that the key is absent.
    while (m_slots[i] >= 0)
        i = (i + 1) & mask;
    m_slots[i] = static_cast<std::int32_t>(m_entries.size());
    m_entries.push_back({Value(key), value});
    ++m_count;
}

bool ValueMap::Remove(const SQObject& key)
{
    if (!Find(key))
        return false;
    // Removing an entry breaks the rule that key equals position, so the map has to be indexed
    // first.
    if (m_dense)
        MakeIndexed();
    int slot = FindSlot(key, HashKey(key));
    Entry& entry = m_entries[m_slots[slot]];
    // Not kEmpty, which would end the probe run before keys placed further along it.
    m_slots[slot] = kRemoved;
    // Keep a removed entry's place so that running iterations stay valid.
    Value oldKey = std::move(entry.key);
    // The locals release the old key and value on return, when the map is consistent again; a
    // release can destroy objects and run their hooks.
    Value oldValue = std::move(entry.value);
    entry.key.SetNull();
    --m_count;
    return true;
}

void ValueMap::Clear()
{
    // Holds the old entries until the map is empty, for the same reason as in Remove.
    std::vector<Entry> entries = std::move(m_entries);
    m_entries.clear();
    m_slots.clear();
    m_count = 0;
    m_dense = true;
}

// Starts at a negative position and returns the one to pass next, or -1 at the end. With entry 1
// of three removed, the results are 1, 3 and -1.
int ValueMap::Next(int position, Value& key, Value& value) const
{
    for (std::size_t i = position < 0 ? 0 : static_cast<std::size_t>(position); i < m_entries.size(); ++i)
        if (m_entries[i].key._type != OT_NULL)
        {
            key = m_entries[i].key;
            value = m_entries[i].value;
            return static_cast<int>(i + 1);
        }
    return -1;
}

void ValueMap::MarkAll(CollectionMarker& marker) const
{
    for (const Entry& entry : m_entries)
    {
        marker.Mark(entry.key);
        marker.Mark(entry.value);
    }
}

} // namespace Corvanth::Script
