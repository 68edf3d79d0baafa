/*
 * Maps the address of a key to a collector-managed holder. Setters create a holder and overwrite
 * the entry; getters go through Find, which throws for a missing key, and then check the holder's
 * kind before reading the value.
 */
#include "core/TagValueMap.h"

#include "core/Exceptions.h"
#include "core/GC.h"

#include <stdexcept>

namespace Corvanth
{

void TagValueMap::Set(GCObject*, const TagKey& key, std::int32_t value)
{
    m_values[&key] = GC::New<IntTagValue>(value);
}

void TagValueMap::SetText(GCObject*, std::u16string_view text)
{
    m_values[&TextTag] = GC::New<TextTagValue>(std::u16string(text));
}

const TagValue* TagValueMap::Find(const TagKey& key) const
{
    auto found = m_values.find(&key);
    if (found == m_values.end())
        throw std::invalid_argument("key: Tag not found.");
    return found->second;
}

TagValue* TagValueMap::GetValue(const TagKey& key) const
{
    return const_cast<TagValue*>(Find(key));
}

void TagValueMap::SetValue(const TagKey& key, TagValue* value)
{
    m_values[&key] = value;
}

std::int32_t TagValueMap::Get(const TagKey& key, const GCObject*) const
{
    // The cast gives null for a holder of another kind, and also for a null that SetValue stored;
    // both end in the same exception.
    const auto* holder = dynamic_cast<const IntTagValue*>(Find(key));
    if (!holder)
        ThrowNullPointerException("key");
    return holder->GetValue();
}

std::u16string TagValueMap::GetText(const GCObject*) const
{
    const auto* holder = dynamic_cast<const TextTagValue*>(Find(TextTag));
    if (!holder)
        ThrowNullPointerException("key");
    return holder->GetText();
}

// Holders stay alive only while the owner's Trace leads here.
void TagValueMap::Trace()
{
    for (auto& entry : m_values)
        GC::AddRoot(entry.second);
}

} // namespace Corvanth
