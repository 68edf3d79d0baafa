#pragma once
// A UTF-16 text with its hash, shared by reference; immutable once anything else can see it.

#include "script/vm/Value.h"

#include <string>
#include <string_view>

namespace Corvanth::Script
{

class String : public Object
{
public:
    static String* Create(std::u16string_view text);
    static Value Make(std::u16string_view text);

    const std::u16string& Text() const { return m_text; }
    std::uint32_t Hash() const { return m_hash; }
    bool Equals(const String* other) const
    {
        return this == other || (m_hash == other->m_hash && m_text == other->m_text);
    }

    // Adds text at the end. Only for a string that nothing else sees (its references are all
    // the caller's, no weak reference), which the change cannot surprise: a text built piece by
    // piece then grows in place instead of being copied at every step.
    void Append(std::u16string_view more);

    static constexpr std::uint32_t kHashStart = 2166136261u;
    // The hash of text, or of a text that continues one whose hash is given.
    static std::uint32_t HashText(std::u16string_view text, std::uint32_t hash = kHashStart);

private:
    explicit String(std::u16string_view text);

    std::uint32_t m_hash;
    std::u16string m_text;
};

} // namespace Corvanth::Script
