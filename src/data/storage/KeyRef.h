#pragma once
// A key and the storage object that holds it, and the bracketed key texts of arrays and key
// maps. Plain values; main thread, like the objects they name.

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvanth
{

class StorageObject;

class KeyRef
{
public:
    KeyRef(StorageObject* object, std::string_view key);

    StorageObject* GetObject() const { return m_object; }
    std::string GetKey() const { return m_key; }
    const std::string& KeyText() const { return m_key; }

private:
    std::string m_key;
    StorageObject* m_object;
};

// name[index], the index in decimal without leading zeros.
std::string FormatIndexedKey(std::string_view name, std::uint32_t index);
// name[subKey].
std::string FormatSubKey(std::string_view name, std::string_view subKey);

} // namespace Corvanth
