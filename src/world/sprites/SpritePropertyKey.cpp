#include "world/sprites/SpritePropertyKey.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace Corvanth
{

namespace
{

struct NameTable
{
    std::mutex lock;
    // A deque, so that the names keep their addresses as the table grows.
    std::deque<std::string> names;
    std::unordered_map<std::string_view, std::uint32_t> numbers;
};

NameTable& Names()
{
    // Never destroyed: keys made by static objects are used until the process ends.
    alignas(NameTable) static unsigned char storage[sizeof(NameTable)];
    static NameTable* table = ::new (storage) NameTable();
    return *table;
}

} // namespace

SpritePropertyKey::SpritePropertyKey(std::string_view name)
{
    NameTable& table = Names();
    std::lock_guard lock(table.lock);
    auto found = table.numbers.find(name);
    if (found == table.numbers.end())
    {
        const std::string& kept = table.names.emplace_back(name);
        found = table.numbers.emplace(kept, static_cast<std::uint32_t>(table.names.size() - 1)).first;
    }
    m_number = found->second;
    m_name = &table.names[found->second];
}

std::optional<SpritePropertyKey> SpritePropertyKey::Find(std::string_view name)
{
    NameTable& table = Names();
    std::lock_guard lock(table.lock);
    const auto found = table.numbers.find(name);
    if (found == table.numbers.end())
        return std::nullopt;
    return SpritePropertyKey(&table.names[found->second], found->second);
}

} // namespace Corvanth
