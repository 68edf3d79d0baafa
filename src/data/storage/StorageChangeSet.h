#pragma once
// The record of what changed in one storage object since its last change delivery, and the
// arguments that carry a copy of it to the listeners. Main thread only.

#include "core/EventArgs.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace Corvanth
{

// The recorded kinds of a storage object's values, in the order of the change record.
enum class StorageKind : std::uint8_t
{
    Boolean,
    Embed,
    Float,
    Integer,
    String,
};

enum class SpecialChange : std::uint8_t
{
    None = 0,
    ParentChanged = 1,
    ParentReferenceChanged = 2,
};

class StorageChangeSet
{
public:
    using KeySet = std::set<std::string, std::less<>>;

    void AddKey(StorageKind kind, std::string_view key);
    void SetSpecial(SpecialChange kind);
    // A special change counts as a change of every key.
    bool HasChanged(StorageKind kind, std::string_view key) const;
    SpecialChange GetSpecial() const { return m_special; }
    bool HasSpecial() const { return m_special != SpecialChange::None; }
    const KeySet& GetKeys(StorageKind kind) const { return m_keys[static_cast<std::size_t>(kind)]; }
    bool IsEmpty() const;
    void Clear();

private:
    std::array<KeySet, 5> m_keys;
    SpecialChange m_special = SpecialChange::None;
};

// Built on the main thread when a storage object delivers its changes.
class StorageChangedEventArgs : public EventArgs
{
public:
    explicit StorageChangedEventArgs(const StorageChangeSet& changes);

    const StorageChangeSet& GetChanges() const { return m_changes; }
    bool HasChanged(StorageKind kind, std::string_view key) const { return m_changes.HasChanged(kind, key); }
    SpecialChange GetSpecial() const { return m_changes.GetSpecial(); }

private:
    StorageChangeSet m_changes;
};

} // namespace Corvanth
