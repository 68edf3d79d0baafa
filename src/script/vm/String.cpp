#include "script/vm/String.h"

namespace Corvanth::Script
{

String::String(std::u16string_view text) : Object(OT_STRING), m_hash(HashText(text)), m_text(text) {}

String* String::Create(std::u16string_view text)
{
    return new String(text);
}

Value String::Make(std::u16string_view text)
{
    return Value::FromObject(Create(text));
}

void String::Append(std::u16string_view more)
{
    m_text += more;
    // The hash runs over the text from its start: the new part continues it.
    m_hash = HashText(more, m_hash);
}

std::uint32_t String::HashText(std::u16string_view text, std::uint32_t hash)
{
    for (char16_t unit : text)
        hash = (hash ^ unit) * 16777619u;
    return hash;
}

} // namespace Corvanth::Script
