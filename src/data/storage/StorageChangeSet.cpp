/*
 * Collects what changed in a storage object, as either a set of keys for each value kind or one
 * special change, never both. AddKey refuses keys once a special change is set, and SetSpecial
 * refuses one once keys are recorded. Clear empties both and makes either choice possible again.
 */
#include "StorageChangeSet.h"

#include "core/Exceptions.h"

namespace Corvanth
{

namespace
{
// The text keeps its missing space: listeners and logs compare it as it stands.
const char kSpecialSetText[] =
    "Special changes cannot be changed after they are set, andkeys cannot be changed "
    "if a special change has been made.";
} // namespace

void StorageChangeSet::AddKey(StorageKind kind, std::string_view key)
{
    if (HasSpecial())
        throw InvalidOperationException(kSpecialSetText);
    KeySet& keys = m_keys[static_cast<std::size_t>(kind)];
    if (keys.find(key) == keys.end())
        keys.emplace(key);
}

void StorageChangeSet::SetSpecial(SpecialChange kind)
{
    // Repeating the kind already held does nothing; switching to another kind throws until Clear
    // is called.
    if (kind == m_special)
        return;
    if (HasSpecial())
        throw InvalidOperationException(kSpecialSetText);
    for (const KeySet& keys : m_keys)
        if (!keys.empty())
            throw InvalidOperationException("Special changes cannot be made if any keys have changed.");
    m_special = kind;
}

bool StorageChangeSet::HasChanged(StorageKind kind, std::string_view key) const
{
    // A special change counts as a change of every key, so this answers true even for keys that
    // were never added.
    if (HasSpecial())
        return true;
    const KeySet& keys = m_keys[static_cast<std::size_t>(kind)];
    return keys.find(key) != keys.end();
}

bool StorageChangeSet::IsEmpty() const
{
    if (HasSpecial())
        return false;
    for (const KeySet& keys : m_keys)
        if (!keys.empty())
            return false;
    return true;
}

void StorageChangeSet::Clear()
{
    for (KeySet& keys : m_keys)
        keys.clear();
    m_special = SpecialChange::None;
}

StorageChangedEventArgs::StorageChangedEventArgs(const StorageChangeSet& changes) : m_changes(changes) {}

} // namespace Corvanth
