/*
 * Holds the text, the anchor and the caret of an edit field, and makes edits that can be undone.
 * InsertText checks length and filters, ReplaceSelection records the change, and Apply carries it
 * out; Undo and Redo run the same Apply backwards or forwards. Records below m_appliedCount are in
 * the text, and those from it on wait for a redo. Positions count UTF-16 units and are clamped to
 * the text's length when read.
 */
#include "gui/controls/TextEditBuffer.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "platform/text/FontSize.h"

#include <algorithm>
#include <stdexcept>

namespace Corvanth
{
namespace
{

constexpr char16_t kNegation = u'!';
constexpr char16_t kEscape = u'^';

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

[[noreturn]] void ThrowIncompleteEscape()
{
    throw std::invalid_argument("filter: Incomplete escape code.");
}

[[noreturn]] void ThrowUnsupportedEscape()
{
    throw std::invalid_argument("filter: Unsupported escape code.");
}

// Whether the escape code admits the unit; a code the filter syntax does not know throws.
bool MatchesEscape(char16_t code, char16_t unit)
{
    switch (code)
    {
    case u'#':
        return unit >= u'0' && unit <= u'9';
    case u'A':
        return unit >= u'A' && unit <= u'Z';
    case u'a':
        return unit >= u'a' && unit <= u'z';
    case u'S':
        return unit < 0x100;
    case u's':
        return unit < 0x80;
    case u'!':
        return unit == kNegation;
    case u'^':
        return unit == kEscape;
    default:
        ThrowUnsupportedEscape();
    }
}

// Word boundaries use the layout's whitespace, a fixed table the same in every locale.
bool IsSpace(char16_t unit)
{
    return IsLayoutSpace(unit);
}

[[noreturn]] void ThrowPastEnd(const char* argumentName)
{
    throw ArgumentOutOfRangeException(std::string(argumentName) +
                                      ": Not that many characters in the text box.");
}

} // namespace

// A filter lists the admitted units and escape codes, and a leading '!' turns the result round. So
// "^#-" admits digits and the minus sign, "!^#" everything but digits, an empty filter everything,
// and "!" alone nothing.
bool TextEditBuffer::MatchesFilter(char16_t unit, std::u16string_view filter)
{
    if (filter.empty())
        return true;
    if (filter.front() == kNegation)
        return !MatchesFilter(unit, filter.substr(1));
    for (std::size_t index = 0; index < filter.size(); ++index)
    {
        if (filter[index] != kEscape)
        {
            if (filter[index] == unit)
                return true;
            continue;
        }
        if (index + 1 == filter.size())
            ThrowIncompleteEscape();
        if (MatchesEscape(filter[++index], unit))
            return true;
    }
    return false;
}

// MatchesFilter stops at the first match and may never reach a faulty escape, so this walks the
// whole filter beforehand. The unit 0 passed along is arbitrary: the result is dropped, and only
// the exception for an unknown code matters.
void TextEditBuffer::CheckFilter(std::u16string_view filter)
{
    if (!filter.empty() && filter.front() == kNegation)
        filter.remove_prefix(1);
    for (std::size_t index = 0; index < filter.size(); ++index)
    {
        if (filter[index] != kEscape)
            continue;
        if (index + 1 == filter.size())
            ThrowIncompleteEscape();
        MatchesEscape(filter[++index], 0);
    }
}

// The stored value can lie beyond the end, because SetText replaces the text without moving it. A
// stored 10 over a text of 4 units reads as 4, so other methods should use the getters.
std::uint32_t TextEditBuffer::GetAnchor() const
{
    return std::min(m_anchor, GetLength());
}

std::uint32_t TextEditBuffer::GetCaret() const
{
    return std::min(m_caret, GetLength());
}

std::uint32_t TextEditBuffer::GetSelectionStart() const
{
    return std::min(GetAnchor(), GetCaret());
}

std::uint32_t TextEditBuffer::GetSelectionEnd() const
{
    return std::max(GetAnchor(), GetCaret());
}

std::u16string TextEditBuffer::GetSelectedText() const
{
    const std::uint32_t start = GetSelectionStart();
    return m_text.substr(start, GetSelectionEnd() - start);
}

// Both ends are checked before either is stored, so a throw leaves the old selection intact. The
// start may lie after the end, which puts the caret on the left; false means nothing changed.
bool TextEditBuffer::Select(std::uint32_t start, std::uint32_t end)
{
    if (start > GetLength())
        ThrowPastEnd("start");
    if (end > GetLength())
        ThrowPastEnd("end");
    if (m_anchor == start && m_caret == end)
        return false;
    m_anchor = start;
    m_caret = end;
    return true;
}

void TextEditBuffer::SetText(std::u16string_view text)
{
    m_text.clear();
    m_text.reserve(text.size());
    for (char16_t unit : text)
    {
        // Dropping carriage returns turns "a\r\nb" into three units, so positions refer to the
        // stored text and not to the argument.
        if (unit != u'\r')
            m_text.push_back(unit);
    }
    // The records hold positions in the text just replaced, so undoing them would now edit the
    // wrong places.
    ClearHistory();
}

void TextEditBuffer::ClearHistory()
{
    m_records.clear();
    m_appliedCount = 0;
}

TextEditBuffer::Insertion TextEditBuffer::InsertText(std::u16string_view text)
{
    const std::uint64_t selected = GetSelectionEnd() - GetSelectionStart();
    // Selected units are given back before the new ones count. With length 8, limit 10 and 3 units
    // selected, 5 new units make 10 and pass, while 6 make 11 and are refused.
    const std::uint64_t resulting = std::uint64_t(GetLength()) - selected + text.size();
    if (resulting > m_maxLength)
        return Insertion::Refused;
    // A single refused unit refuses the whole insertion; nothing is filtered out of it, and no
    // edit has been made yet.
    for (char16_t unit : text)
    {
        if (!MatchesFilter(unit, m_filter))
            return Insertion::Refused;
    }
    if (m_text.empty() && !text.empty() && !MatchesFilter(text.front(), m_firstCharacterFilter))
        return Insertion::FirstCharacterRefused;
    return ReplaceSelection(text) ? Insertion::Applied : Insertion::Unchanged;
}

bool TextEditBuffer::ReplaceSelection(std::u16string_view text)
{
    if (text.empty() && !HasSelection())
        return false;
    const std::uint32_t start = GetSelectionStart();
    // The selected text is copied into the record before Apply erases it, as Undo has no other
    // source for it.
    auto* record =
        GC::New<TextEditRecord>(static_cast<std::int32_t>(start), GetSelectedText(), std::u16string(text));
    // A new edit discards the records waiting for a redo. With three records and one undone the
    // count is 2, so the third is dropped and the new one takes its place.
    m_records.resize(m_appliedCount);
    m_records.push_back(record);
    m_appliedCount = m_records.size();
    Apply(*record, true);
    return true;
}

bool TextEditBuffer::Undo()
{
    if (m_appliedCount == 0)
        return false;
    // The last applied record sits at the count minus one, so Undo lowers the count first, while
    // Redo applies the record at the count and then raises it.
    --m_appliedCount;
    Apply(*m_records[m_appliedCount], false);
    return true;
}

bool TextEditBuffer::Redo()
{
    if (m_appliedCount >= m_records.size())
        return false;
    Apply(*m_records[m_appliedCount], true);
    ++m_appliedCount;
    return true;
}

void TextEditBuffer::Apply(const TextEditRecord& record, bool forward)
{
    // Going back swaps the two texts. A record at 2 that removes "cd" and inserts "X" turns
    // "abcdef" into "abXef" with the caret at 3; undone, it restores the text with the caret at 4.
    const std::u16string& removed = forward ? record.GetRemovedText() : record.GetInsertedText();
    const std::u16string& inserted = forward ? record.GetInsertedText() : record.GetRemovedText();
    const auto position = static_cast<std::size_t>(std::max(record.GetPosition(), 0));
    const std::size_t at = std::min(position, m_text.size());
    m_text.erase(at, removed.size());
    m_text.insert(at, inserted);
    m_anchor = m_caret = static_cast<std::uint32_t>(at + inserted.size());
}

void TextEditBuffer::SetFilter(std::u16string filter)
{
    // The check throws before the assignment, so a faulty filter leaves the previous one in force.
    CheckFilter(filter);
    m_filter = std::move(filter);
}

void TextEditBuffer::SetFirstCharacterFilter(std::u16string filter)
{
    CheckFilter(filter);
    m_firstCharacterFilter = std::move(filter);
}

bool TextEditBuffer::AdmitsTyped(char16_t unit) const
{
    // As in InsertText, the first-character filter counts only while the buffer is empty. The
    // length limit is not tested here.
    return MatchesFilter(unit, m_filter) && (!m_text.empty() || MatchesFilter(unit, m_firstCharacterFilter));
}

std::uint32_t TextEditBuffer::PreviousPosition(std::uint32_t position) const
{
    position = std::min(position, GetLength());
    if (position == 0)
        return 0;
    --position;
    // A surrogate pair is stepped over as one, so the caret does not land inside it: after one
    // letter and a pair, position 3 goes back to 1. An unpaired surrogate counts as a single step.
    if (position > 0 && IsLowSurrogate(m_text[position]) && IsHighSurrogate(m_text[position - 1]))
        --position;
    return position;
}

std::uint32_t TextEditBuffer::NextPosition(std::uint32_t position) const
{
    const std::uint32_t length = GetLength();
    if (position >= length)
        return length;
    ++position;
    if (position < length && IsLowSurrogate(m_text[position]) && IsHighSurrogate(m_text[position - 1]))
        ++position;
    return position;
}

std::uint32_t TextEditBuffer::NextWordBoundary() const
{
    const std::uint32_t length = GetLength();
    std::uint32_t position = GetCaret();
    // Spaces are skipped first, then the word, so the result is the end of a word. In "one  two"
    // with two spaces, caret 3 goes to 8.
    while (position < length && IsSpace(m_text[position]))
        ++position;
    while (position < length && !IsSpace(m_text[position]))
        ++position;
    return position;
}

std::uint32_t TextEditBuffer::PreviousWordBoundary() const
{
    std::uint32_t position = GetCaret();
    // The mirror image lands on the start of a word: in "one  two" with two spaces, caret 5 goes
    // back over both spaces and then to 0.
    while (position > 0 && IsSpace(m_text[position - 1]))
        --position;
    while (position > 0 && !IsSpace(m_text[position - 1]))
        --position;
    return position;
}

bool TextEditBuffer::WordAtCaret(std::uint32_t& start, std::uint32_t& end) const
{
    const std::uint32_t length = GetLength();
    if (length == 0)
        return false;
    const std::uint32_t caret = GetCaret();
    // The unit at the caret, or the last one when the caret is at the end, decides whether a run
    // of spaces or of other units is taken. In "one two", caret 5 gives 4 to 7 and caret 3 gives
    // the space, 3 to 4.
    const bool space = IsSpace(m_text[std::min(caret, length - 1)]);
    start = caret;
    while (start > 0 && IsSpace(m_text[start - 1]) == space)
        --start;
    end = caret;
    while (end < length && IsSpace(m_text[end]) == space)
        ++end;
    return true;
}

void TextEditBuffer::Trace()
{
    // Undone records are reported as well, since Redo may still apply them.
    for (TextEditRecord* record : m_records)
        GC::AddRoot(record);
}

} // namespace Corvanth
