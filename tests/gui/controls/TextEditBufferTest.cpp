/*
 * Exercises TextEditBuffer on its own, with no window. Filters are tried first through the static
 * MatchesFilter and CheckFilter, then through the setters and InsertText, where a refusal must
 * leave text and records untouched. Each applied insertion leaves a record that Undo and Redo
 * walk, while SetText throws the records away, so a test that counts them starts from a SetText or
 * a new buffer. Positions are UTF-16 units from zero, and the stepping and word tests compare them
 * directly.
 */
#include "gui/controls/TextEditBuffer.h"

#include "core/CollectTestSupport.h"
#include "core/Exceptions.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;
using Insertion = TextEditBuffer::Insertion;

// GoogleTest builds a new fixture for each TEST_F, so the buffer starts every test with no text or
// history from another one.
class TextEditBufferTest : public Testing::CollectingTest
{
protected:
    // Each unit as one typed insertion.
    void Type(std::u16string_view units)
    {
        // The view points at the loop's own copy and is good only for the duration of the call.
        // The result is dropped, so a refused unit shows up only in the text or records compared
        // later.
        for (char16_t unit : units)
            buffer.InsertText(std::u16string_view(&unit, 1));
    }

    TextEditBuffer buffer;
};

// A leading ! negates the filter, ^ starts an escape, and the elements are alternatives: "^#."
// admits 7 and the full stop but not the comma. Elements are tried from the left and the first
// match ends the search.
TEST(TextEditFilterTest, EscapesNegationAndLiteralsAdmitTheirUnits)
{
    struct Case
    {
        std::u16string filter;
        char16_t unit;
        bool admitted;
    };
    const std::vector<Case> cases = {
        {u"", u'x', true},
        {u"^S", u'\u00E9', true},
        {u"^S", u'\u20AC', false},
        {u"^s", u'\u00E9', false},
        {u"^s", u'~', true},
        {u"!^#", u'5', false},
        {u"!^#", u'x', true},
        {u"^#.", u'.', true},
        {u"^#.", u'7', true},
        {u"^#.", u',', false},
        {u"^A", u'Q', true},
        {u"^A", u'q', false},
        {u"^a", u'q', true},
        {u"^!", u'!', true},
        {u"^^", u'^', true},
        {u"^^", u'!', false},
        // An escape after the element that matched is never reached.
        {u"ab^", u'a', true},
        {u"x^q", u'x', true},
    };
    // The filters are all ASCII, so narrowing them to std::string keeps them readable in a
    // failure; the unit is printed as a number because some are not ASCII.
    for (const Case& c : cases)
        EXPECT_EQ(TextEditBuffer::MatchesFilter(c.unit, c.filter), c.admitted)
            << std::string(c.filter.begin(), c.filter.end()) << " " << int(c.unit);

    // Here c matches neither a nor b, so the search reaches the dangling ^ and throws, though the
    // same filter admitted a above.
    ExpectThrowText<std::invalid_argument>([] { TextEditBuffer::MatchesFilter(u'c', u"ab^"); },
                                           "filter: Incomplete escape code.");
    ExpectThrowText<std::invalid_argument>([] { TextEditBuffer::MatchesFilter(u'c', u"x^q"); },
                                           "filter: Unsupported escape code.");
}

// Setting a filter checks all of it at once, unlike matching: "a^q" would still match an a, yet
// both setters refuse it.
TEST(TextEditFilterTest, ABadFilterIsRefusedWhenSetAndTheOldOneStays)
{
    struct Case
    {
        std::u16string filter;
        const char* error;
    };
    const std::vector<Case> cases = {
        {u"ab^", "filter: Incomplete escape code."},
        {u"!^", "filter: Incomplete escape code."},
        {u"a^q", "filter: Unsupported escape code."},
        {u"!^#^x", "filter: Unsupported escape code."},
    };
    for (const Case& c : cases)
    {
        // The two filters already in place differ, so a refused call that cleared one or wrote to
        // the other would be seen.
        TextEditBuffer buffer;
        buffer.SetFilter(u"^#");
        buffer.SetFirstCharacterFilter(u"/");
        ExpectThrowText<std::invalid_argument>([&] { buffer.SetFilter(c.filter); }, c.error);
        ExpectThrowText<std::invalid_argument>([&] { buffer.SetFirstCharacterFilter(c.filter); }, c.error);
        EXPECT_EQ(buffer.GetFilter(), u"^#");
        EXPECT_EQ(buffer.GetFirstCharacterFilter(), u"/");
    }
    // "^^^!" reads as two escapes, ^^ and then ^!, and a lone ! with no element after it is
    // accepted too.
    for (const char16_t* good : {u"!^#", u"^^^!", u"^S^s^A^a", u"!"})
        EXPECT_NO_THROW(TextEditBuffer::CheckFilter(good));
}

TEST_F(TextEditBufferTest, TheLengthLimitAndTheFiltersRefuseWholeInsertions)
{
    // The limit applies to the length after the replacement. Adding d to abc would make 4 and is
    // refused; over the selected b it makes 3 - 1 + 1 = 3 and goes in.
    buffer.SetMaxLength(3);
    Type(u"abc");
    EXPECT_EQ(buffer.InsertText(u"d"), Insertion::Refused);
    EXPECT_EQ(buffer.GetText(), u"abc");
    EXPECT_EQ(buffer.GetRecords().size(), 3u);
    buffer.Select(1, 2);
    EXPECT_EQ(buffer.InsertText(u"d"), Insertion::Applied);
    EXPECT_EQ(buffer.GetText(), u"adc");

    // One bad unit refuses the whole insertion: the valid 12 is not kept, and no record is made.
    TextEditBuffer digits;
    digits.SetFilter(u"^#");
    EXPECT_EQ(digits.InsertText(u"12x"), Insertion::Refused);
    EXPECT_EQ(digits.GetText(), u"");
    EXPECT_TRUE(digits.GetRecords().empty());

    // A refusal by this filter has its own result, distinct from Refused. Once the slash is in,
    // the text is no longer empty and a is accepted.
    TextEditBuffer command;
    command.SetFirstCharacterFilter(u"/");
    EXPECT_EQ(command.InsertText(u"a"), Insertion::FirstCharacterRefused);
    EXPECT_EQ(command.InsertText(u"/"), Insertion::Applied);
    EXPECT_EQ(command.InsertText(u"a"), Insertion::Applied);
    EXPECT_EQ(command.GetText(), u"/a");
    // Only an empty text asks the first-character filter, even with everything selected.
    command.Select(0, 2);
    EXPECT_EQ(command.InsertText(u"b"), Insertion::Applied);
    EXPECT_EQ(command.GetText(), u"b");
}

TEST_F(TextEditBufferTest, EachInsertionIsOneRecordThatUndoAndRedoWalk)
{
    Type(u"abc");
    ASSERT_EQ(buffer.GetRecords().size(), 3u);
    EXPECT_TRUE(buffer.Undo());
    EXPECT_TRUE(buffer.Undo());
    EXPECT_EQ(buffer.GetText(), u"a");
    EXPECT_EQ(buffer.GetCaret(), 1u);
    EXPECT_EQ(buffer.GetAnchor(), 1u);
    // Inserting after an undo discards the undone records: of three, one remains, and x makes two.
    Type(u"x");
    EXPECT_EQ(buffer.GetText(), u"ax");
    EXPECT_FALSE(buffer.CanRedo());
    EXPECT_FALSE(buffer.Redo());
    EXPECT_EQ(buffer.GetRecords().size(), 2u);

    buffer.SetText(u"the cat sat");
    buffer.Select(4, 7);
    ASSERT_EQ(buffer.InsertText(u"dog"), Insertion::Applied);
    // Position, removed text and inserted text are enough to replay the change both ways. The
    // caret lands after whichever text was put back: 4 + 3 = 7 for both cat and dog.
    const TextEditRecord* record = buffer.GetRecords().back();
    EXPECT_EQ(record->GetPosition(), 4);
    EXPECT_EQ(record->GetRemovedText(), u"cat");
    EXPECT_EQ(record->GetInsertedText(), u"dog");
    EXPECT_TRUE(buffer.Undo());
    EXPECT_EQ(buffer.GetText(), u"the cat sat");
    EXPECT_EQ(buffer.GetCaret(), 7u);
    EXPECT_TRUE(buffer.Redo());
    EXPECT_EQ(buffer.GetText(), u"the dog sat");
    EXPECT_EQ(buffer.GetCaret(), 7u);
    EXPECT_FALSE(buffer.HasSelection());

    // Deleting nothing records nothing.
    EXPECT_EQ(buffer.InsertText(u""), Insertion::Unchanged);
    // Still one, because SetText above cleared the earlier records and only the cat to dog change
    // followed.
    EXPECT_EQ(buffer.GetRecords().size(), 1u);
}

TEST_F(TextEditBufferTest, SetTextDropsCarriageReturnsAndTheHistoryButKeepsTheSelection)
{
    Type(u"abcdef");
    buffer.Select(2, 6);
    // Four units come in and three are stored. The caret set at 6 therefore reads as 3 while the
    // anchor stays at 2, which leaves b selected.
    buffer.SetText(u"a\r\nb");
    EXPECT_EQ(buffer.GetText(), u"a\nb");
    EXPECT_FALSE(buffer.CanUndo());
    EXPECT_FALSE(buffer.Undo());
    // Kept as they were, read clamped to the length.
    EXPECT_EQ(buffer.GetAnchor(), 2u);
    EXPECT_EQ(buffer.GetCaret(), 3u);
    EXPECT_EQ(buffer.GetSelectedText(), u"b");
}

TEST_F(TextEditBufferTest, SelectionPastTheEndIsRefusedAndLeavesTheSelection)
{
    buffer.SetText(u"abc");
    EXPECT_TRUE(buffer.Select(1, 2));
    // The result tells whether the selection changed, so repeating the same range gives false
    // without being an error.
    EXPECT_FALSE(buffer.Select(1, 2));
    // The text has 3 units, so 4 is out of range at either end, and the message names the
    // offending argument.
    ExpectThrowText<ArgumentOutOfRangeException>([&] { buffer.Select(4, 0); },
                                                 "start: Not that many characters in the text box.");
    ExpectThrowText<ArgumentOutOfRangeException>([&] { buffer.Select(0, 4); },
                                                 "end: Not that many characters in the text box.");
    EXPECT_EQ(buffer.GetAnchor(), 1u);
    EXPECT_EQ(buffer.GetCaret(), 2u);
}

// The units are a at 0, the pair at 1 and 2, b at 3 and the lone surrogate at 4, so no step may
// land on 2. At 0 and 5 a step stays put. The literal is split before b because a hex escape would
// take the b as another digit.
TEST_F(TextEditBufferTest, ASurrogatePairIsOneStep)
{
    // a, U+1F600 as a pair, b; and a lone low surrogate, which is a unit of its own.
    buffer.SetText(u"a\xD83D\xDE00"
                   u"b\xDE00");
    EXPECT_EQ(buffer.NextPosition(0), 1u);
    EXPECT_EQ(buffer.NextPosition(1), 3u);
    EXPECT_EQ(buffer.NextPosition(3), 4u);
    EXPECT_EQ(buffer.NextPosition(4), 5u);
    EXPECT_EQ(buffer.NextPosition(5), 5u);
    EXPECT_EQ(buffer.PreviousPosition(5), 4u);
    EXPECT_EQ(buffer.PreviousPosition(4), 3u);
    EXPECT_EQ(buffer.PreviousPosition(3), 1u);
    EXPECT_EQ(buffer.PreviousPosition(1), 0u);
    EXPECT_EQ(buffer.PreviousPosition(0), 0u);
}

// In "hello world" the space is unit 5. From there the next boundary skips it and runs to 11, the
// previous one is 0, and the word at the caret is the space itself, 5 to 6. With the caret at the
// very end, the word is the one before it, 6 to 11.
TEST_F(TextEditBufferTest, WordsEndAtUnicodeWhitespaceWhateverTheLocale)
{
    struct Case
    {
        std::u16string text;
        std::uint32_t caret;
        std::uint32_t next;
        std::uint32_t previous;
        std::uint32_t wordStart;
        std::uint32_t wordEnd;
    };
    const std::vector<Case> cases = {
        {u"hello world", 7, 11, 6, 6, 11},
        {u"hello world", 5, 11, 0, 5, 6},
        {u"hello world", 0, 5, 0, 0, 5},
        {u"hello world", 11, 11, 6, 6, 11},
        // The ideographic space and the no-break space, which the C locale does not call spaces.
        {u"ab\u3000cd", 1, 2, 0, 0, 2},
        {u"ab\u3000cd", 4, 5, 3, 3, 5},
        {u"ab\u00A0cd\u2003ef", 3, 5, 0, 3, 5},
    };
    for (const Case& c : cases)
    {
        TextEditBuffer words;
        words.SetText(c.text);
        words.Select(c.caret, c.caret);
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        // The range is compared below and means something only when the call succeeds, so a
        // failure ends the test here.
        ASSERT_TRUE(words.WordAtCaret(start, end));
        EXPECT_EQ(words.NextWordBoundary(), c.next) << c.caret;
        EXPECT_EQ(words.PreviousWordBoundary(), c.previous) << c.caret;
        EXPECT_EQ(start, c.wordStart) << c.caret;
        EXPECT_EQ(end, c.wordEnd) << c.caret;
    }
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    // An empty text has no word at all, which is reported as false.
    EXPECT_FALSE(TextEditBuffer().WordAtCaret(start, end));
}

} // namespace
} // namespace Corvanth
