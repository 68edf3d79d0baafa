/*
 * Pairs a key with a storage object that must not be null, and builds bracketed keys, such as
 * "Slot[12]" from Slot and 12.
 */
#include "KeyRef.h"

#include "core/Exceptions.h"
#include "core/Text.h"

namespace Corvanth
{

KeyRef::KeyRef(StorageObject* object, std::string_view key) : m_key(key), m_object(object)
{
    if (object == nullptr)
        ThrowNullPointerException("object");
}

std::string FormatIndexedKey(std::string_view name, std::uint32_t index)
{
    std::string key(name);
    key += '[';
    key += UIntToString(index);
    key += ']';
    return key;
}

// The sub-key goes in unchanged, brackets included; nothing is escaped.
std::string FormatSubKey(std::string_view name, std::string_view subKey)
{
    std::string key(name);
    key += '[';
    key += subKey;
    key += ']';
    return key;
}

} // namespace Corvanth
