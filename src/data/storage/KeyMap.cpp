/*
 * Reads booleans and integers stored under nested bracketed names. Each constructor works out the
 * text before and after an entry name once, so a read only joins the three pieces and hands the
 * key to the value type: names Skill and Max with entry Run read "Skill[Max[Run]]".
 */
#include "KeyMap.h"

#include "KeyPath.h"
#include "ValueType.h"

namespace Corvanth
{

BooleanKeyMap::BooleanKeyMap(StorageObject* object, const std::vector<std::string>& names) : m_object(object)
{
    AppendKeyMapNames(object, names, m_prefix, m_suffix);
}

std::string BooleanKeyMap::KeyFor(std::string_view name) const
{
    return m_prefix + std::string(name) + m_suffix;
}

bool BooleanKeyMap::Get(std::string_view name) const
{
    // The start value is what the caller gets if the value type stores nothing.
    bool value = false;
    BooleanValueType().Get(m_object, KeyFor(name), value);
    return value;
}

IntegerKeyMap::IntegerKeyMap(StorageObject* object, const std::vector<std::string>& names) : m_object(object)
{
    AppendKeyMapNames(object, names, m_prefix, m_suffix);
}

std::string IntegerKeyMap::KeyFor(std::string_view name) const
{
    return m_prefix + std::string(name) + m_suffix;
}

std::int32_t IntegerKeyMap::Get(std::string_view name) const
{
    std::int32_t value = 0;
    IntegerValueType().Get(m_object, KeyFor(name), value);
    return value;
}

} // namespace Corvanth
