#pragma once
// The ordered own values of one kind of a storage object, keyed by UTF-8 text compared byte by
// byte as unsigned values. Owned by its storage object; main thread only.

#include "core/Exceptions.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace Corvanth
{

class StorageObject;

template <typename T>
class TypedKeyMap
{
public:
    using Entries = std::map<std::string, T, std::less<>>;

    explicit TypedKeyMap(StorageObject* owner) : m_owner(owner) {}
    TypedKeyMap(const TypedKeyMap&) = delete;
    TypedKeyMap& operator=(const TypedKeyMap&) = delete;

    StorageObject* GetOwner() const { return m_owner; }

    const T* Find(std::string_view key) const
    {
        auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    T* Find(std::string_view key)
    {
        auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    bool Contains(std::string_view key) const { return m_entries.find(key) != m_entries.end(); }

    // Stores the value, creating the entry if needed.
    void Store(std::string_view key, T value)
    {
        auto found = m_entries.lower_bound(key);
        if (found != m_entries.end() && found->first == key)
        {
            found->second = std::move(value);
            return;
        }
        m_entries.emplace_hint(found, std::string(key), std::move(value));
        Invalidate();
    }

    // Loader path: files are written in key order, so the hint at the end makes a load linear.
    void StoreLoaded(std::string&& key, T&& value)
    {
        if (m_entries.empty() || m_entries.rbegin()->first < key)
        {
            m_entries.emplace_hint(m_entries.end(), std::move(key), std::move(value));
            Invalidate();
            return;
        }
        Store(key, std::move(value));
    }

    bool Erase(std::string_view key)
    {
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            return false;
        m_entries.erase(found);
        Invalidate();
        return true;
    }

    // Calls visit(key, value) for the entries whose keys begin with the prefix, in key order.
    template <typename Visit>
    void ForEachWithPrefix(std::string_view prefix, Visit visit) const
    {
        for (auto entry = m_entries.lower_bound(prefix);
             entry != m_entries.end() && std::string_view(entry->first).starts_with(prefix); ++entry)
            visit(std::string_view(entry->first), entry->second);
    }

    std::size_t Count() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }

    // Generic code walks keys by index; a cursor makes such walks linear instead of quadratic.
    typename Entries::const_iterator IteratorAt(std::size_t index) const
    {
        if (index >= m_entries.size())
            throw ArgumentOutOfRangeException("index: Out of range.");
        if (!m_cursorValid || index < m_cursorIndex)
        {
            m_cursor = m_entries.begin();
            m_cursorIndex = 0;
            m_cursorValid = true;
        }
        while (m_cursorIndex < index)
        {
            ++m_cursor;
            ++m_cursorIndex;
        }
        return m_cursor;
    }
    const std::string& KeyAt(std::size_t index) const { return IteratorAt(index)->first; }

    std::set<std::string, std::less<>> CopyKeys() const
    {
        std::set<std::string, std::less<>> keys;
        for (const auto& entry : m_entries)
            keys.emplace_hint(keys.end(), entry.first);
        return keys;
    }

    void Clear()
    {
        m_entries.clear();
        Invalidate();
    }

    typename Entries::const_iterator begin() const { return m_entries.begin(); }
    typename Entries::const_iterator end() const { return m_entries.end(); }
    typename Entries::iterator begin() { return m_entries.begin(); }
    typename Entries::iterator end() { return m_entries.end(); }

private:
    void Invalidate() { m_cursorValid = false; }

    Entries m_entries;
    StorageObject* m_owner;
    mutable typename Entries::const_iterator m_cursor{};
    mutable std::size_t m_cursorIndex = 0;
    mutable bool m_cursorValid = false;
};

} // namespace Corvanth
