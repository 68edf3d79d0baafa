/*
 * Moves an edit's two strings into the record and reports the bytes they reserve, counted by
 * capacity rather than by length.
 */
#include "gui/controls/TextEditRecord.h"

#include <utility>

namespace Corvanth
{

TextEditRecord::TextEditRecord(std::int32_t position, std::u16string removedText, std::u16string insertedText)
    : m_position(position), m_removedText(std::move(removedText)), m_insertedText(std::move(insertedText))
{
}

std::size_t TextEditRecord::GetExternalSize() const
{
    return (m_removedText.capacity() + m_insertedText.capacity()) * sizeof(char16_t);
}

} // namespace Corvanth
