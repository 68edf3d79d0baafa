/*
 * Defines the text tag's key and the text holder, which reports its buffer's capacity in bytes.
 */
#include "core/TagValue.h"

#include <utility>

namespace Corvanth
{

constinit const TagKey TextTag("Text");

TextTagValue::TextTagValue(std::u16string text) : m_text(std::move(text)) {}

std::size_t TextTagValue::GetExternalSize() const
{
    return m_text.capacity() * sizeof(char16_t);
}

} // namespace Corvanth
