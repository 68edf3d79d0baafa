#pragma once
// The editable text of a text box: the text in UTF-16 code units, the selection as an anchor and a
// caret, the character filters and the length limit that guard every insertion, and the linear
// history of edit records that undo and redo walk. It only changes and answers; the text box lays
// the text out and raises its events. Lives inside its text box, which traces it; main thread.

#include "gui/controls/TextEditRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Corvanth
{

class TextEditBuffer
{
public:
    // What a guarded insertion did.
    enum class Insertion
    {
        // The length limit or the filter refused the text; the input counts as consumed.
        Refused,
        // The first character of an empty text failed the first-character filter; the input is
        // left for others.
        FirstCharacterRefused,
        // Nothing to replace and nothing to insert.
        Unchanged,
        Applied,
    };

    static constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;

    // Whether the filter admits the code unit; an empty filter admits all. Escapes: ^# digits,
    // ^A and ^a the ASCII letters, ^S Latin-1, ^s ASCII, ^! and ^^ the marks themselves; a leading
    // ! negates. std::invalid_argument "filter: Incomplete escape code." or "filter: Unsupported
    // escape code." when the scan reaches a bad escape.
    static bool MatchesFilter(char16_t unit, std::u16string_view filter);
    // The same errors for a bad escape anywhere in the filter, whatever it would match.
    static void CheckFilter(std::u16string_view filter);

    const std::u16string& GetText() const { return m_text; }
    std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_text.size()); }
    // Anchor and caret may lie past the end after SetText; these clamp them to the length.
    std::uint32_t GetAnchor() const;
    std::uint32_t GetCaret() const;
    std::uint32_t GetSelectionStart() const;
    std::uint32_t GetSelectionEnd() const;
    bool HasSelection() const { return GetAnchor() != GetCaret(); }
    std::u16string GetSelectedText() const;

    // ArgumentOutOfRangeException "start: Not that many characters in the text box." or "end: ..."
    // past the length, nothing changed. False when anchor and caret already were start and end.
    bool Select(std::uint32_t start, std::uint32_t end);
    // Carriage returns dropped; the history starts again. Anchor and caret stay where they were.
    void SetText(std::u16string_view text);
    void ClearHistory();

    // Replaces the selection by text unless the length limit, the filter or (for the first
    // character of an empty text) the first-character filter refuses it.
    Insertion InsertText(std::u16string_view text);
    // Records the replacement of the selection by text and applies it; false when both are empty.
    bool ReplaceSelection(std::u16string_view text);
    // False at the ends of the history.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return m_appliedCount > 0; }
    bool CanRedo() const { return m_appliedCount < m_records.size(); }
    const std::vector<TextEditRecord*>& GetRecords() const { return m_records; }
    std::size_t GetAppliedCount() const { return m_appliedCount; }

    // Filters are checked when set (CheckFilter); a bad one leaves the old.
    void SetFilter(std::u16string filter);
    const std::u16string& GetFilter() const { return m_filter; }
    void SetFirstCharacterFilter(std::u16string filter);
    const std::u16string& GetFirstCharacterFilter() const { return m_firstCharacterFilter; }
    void SetMaxLength(std::uint32_t maxLength) { m_maxLength = maxLength; }
    std::uint32_t GetMaxLength() const { return m_maxLength; }
    // Whether a typed unit would pass both filters as things stand.
    bool AdmitsTyped(char16_t unit) const;

    // One step left or right of a position: a surrogate pair counts as one step.
    std::uint32_t PreviousPosition(std::uint32_t position) const;
    std::uint32_t NextPosition(std::uint32_t position) const;
    // From the caret: over whitespace, then over the word.
    std::uint32_t NextWordBoundary() const;
    std::uint32_t PreviousWordBoundary() const;
    // The run of whitespace or of other units around the caret; false for an empty text.
    bool WordAtCaret(std::uint32_t& start, std::uint32_t& end) const;

    void Trace();

private:
    void Apply(const TextEditRecord& record, bool forward);

    std::u16string m_text;
    std::uint32_t m_anchor = 0;
    std::uint32_t m_caret = 0;
    std::u16string m_filter;
    std::u16string m_firstCharacterFilter;
    std::uint32_t m_maxLength = kNoLimit;
    std::vector<TextEditRecord*> m_records;
    std::size_t m_appliedCount = 0;
};

} // namespace Corvanth
