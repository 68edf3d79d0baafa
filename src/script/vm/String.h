#pragma once
// An immutable UTF-16 text with its hash, shared by reference.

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

    static std::uint32_t HashText(std::u16string_view text);

private:
    explicit String(std::u16string_view text);

    std::uint32_t m_hash;
    std::u16string m_text;
};

} // namespace Corvanth::Script
