/*
 * Checks how text is cut into lines, how bounds turn a width and indents into pixel measures, and
 * which arguments and alignment names are refused. Many widths are measured with the fixture's own
 * font, so those expected breaks do not hang on particular metrics. Breaks are compared as start
 * and length, counted in characters of the whole text. Bounds go into the formatter and are also
 * queried on their own, which tells a wrong indent from a wrong break.
 */
#include "platform/text/Formatter.h"

#include "platform/support/TextTestSupport.h"
#include "core/Exceptions.h"
#include "core/Text.h"
#include "platform/window/DpiScale.h"
#include "platform/text/TextAlignment.h"
#include "platform/text/TextBounds.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Corvanth
{

// googletest finds this by argument-dependent lookup, so it stands in Corvanth and not in the
// unnamed namespace below. Without it a failed comparison would print raw bytes.
static void PrintTo(const FormattedLine& line, std::ostream* out)
{
    *out << "{" << line.start << ", " << line.length << "}";
}

namespace
{

using Testing::CollectText;
using Testing::FontFolder;

using Lines = std::vector<FormattedLine>;

class FormatterTest : public testing::Test
{
protected:
    FormatterTest() : m_manager(GC::New<FontManager>(m_fonts.fileSystem, 1.0f))
    {
        m_font = m_fonts.Size(m_manager, "DejaVuSans.ttf", 16);
    }
    // The body runs before the members are destroyed, so m_fonts still exists during the call.
    ~FormatterTest() override { CollectText(nullptr); }

    int Advance(const std::u16string& text) { return m_font->MeasureAdvance(text.c_str(), text.size()); }

    Lines Format(const std::u16string& text, float width, bool multiline = true)
    {
        return Formatter::FormatLines(m_font, FixedWidthTextBounds::Create(width), multiline, text.c_str(),
                                      text.size());
    }

    // Must stay declared before m_manager, whose initialiser reads m_fonts.fileSystem: members are
    // initialised in declaration order.
    FontFolder m_fonts;
    FontManager* m_manager;
    FontSize* m_font;
};

TEST_F(FormatterTest, ParagraphsAreWrappedAtWhitespaceAndWordsCut)
{
    const float wide = 1000.0f;
    struct Case
    {
        std::u16string text;
        float width;
        bool multiline;
        // Starts index the whole text and a newline belongs to no line: "ab\n\ncd" gives 0 to 2,
        // an empty line at 3, and "cd" from 4. Without multiline the newline is an ordinary
        // character, so "ab\ncd" is one line of 5.
        Lines lines;
    };
    const Case cases[] = {
        {u"ab\n\ncd", wide, true, {{0, 2}, {3, 0}, {4, 2}}},
        {u"ab\n", wide, true, {{0, 2}, {3, 0}}},
        {u"\n", wide, true, {{0, 0}, {1, 0}}},
        {u"", wide, true, {}},
        {u"ab\ncd", wide, false, {{0, 5}}},
        // The spaces at a break belong to neither line.
        {u"aa bb", float(Advance(u"aa b")), true, {{0, 2}, {3, 2}}},
        {u"aa   aa", float(Advance(u"aa")), true, {{0, 2}, {5, 2}}},
        // A break ends the line before the last space within the part that fits.
        {u"aa  b", float(Advance(u"aa  ")), true, {{0, 3}, {4, 1}}},
        // Whitespace after a wrap swallows the blank lines that follow it.
        {u"aa \n\ncc", float(Advance(u"aa")), true, {{0, 2}, {5, 2}}},
        {u"aa bb\n\ncc", float(Advance(u"aa b")), true, {{0, 2}, {3, 2}, {6, 0}, {7, 2}}},
        {u"aa bb \n", float(Advance(u"aa bb")), true, {{0, 5}, {7, 0}}},
        // A word wider than the line is cut at the last character that fits.
        {u"mmmmmmmm", float(Advance(u"mmm")), true, {{0, 3}, {3, 3}, {6, 2}}},
        {u"mm mmmmmmmm", float(Advance(u"mm mmm")), true, {{0, 2}, {3, 5}, {8, 3}}},
        // A line too narrow for any character still holds one.
        {u"mm\nm", 1.0f, true, {{0, 1}, {1, 1}, {3, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToUtf8(c.text) + " in " + std::to_string(c.width));
        EXPECT_EQ(Format(c.text, c.width, c.multiline), c.lines);
    }

    // Without multiline the width is 8191 pixels, whatever the bounds say.
    const std::u16string longLine(200, u'm');
    EXPECT_EQ(Format(longLine, 10.0f, false), (Lines{{0, 200}}));
    // Five characters more than fit in 8191 pixels, and no whitespace to break at. With an advance
    // of 16, say, that is 511 + 5 = 516 characters, so the word is cut once even without
    // multiline.
    const std::u16string tooLong(8191 / Advance(u"m") + 5, u'm');
    EXPECT_EQ(Format(tooLong, 10.0f, false).size(), 2u);
}

TEST_F(FormatterTest, HangingIndentNarrowsEveryLineButTheFirst)
{
    IndentedTextBounds* bounds = IndentedTextBounds::Create(200.0f, 20.0f, 10.0f);
    const DpiScale one(1.0f);
    EXPECT_EQ(bounds->GetPixelMeasures(0, one).lineWidth, 200);
    EXPECT_EQ(bounds->GetPixelMeasures(0, one).leftIndent, 0);
    const TextLinePixels later = bounds->GetPixelMeasures(3, one);
    EXPECT_EQ(later.lineWidth, 170);
    EXPECT_EQ(later.leftIndent, 20);
    EXPECT_EQ(later.width, 200);
    EXPECT_EQ(later.rightIndent, 10);
    // At 1.5 the pixels are rounded half away from zero: 10.5 -> 11, 255 -> 255.
    const TextLinePixels scaled =
        IndentedTextBounds::Create(170.0f, 7.0f, 0.0f)->GetPixelMeasures(1, DpiScale(1.5f));
    // The line width is not the difference of the rounded parts, 255 - 11 = 244. It matches (170 -
    // 7) * 1.5 = 244.5, rounded once to 245.
    EXPECT_EQ(scaled.lineWidth, 245);
    EXPECT_EQ(scaled.leftIndent, 11);
    EXPECT_EQ(scaled.width, 255);

    // Equal words: as many fit on each line as their advances with the spaces between allow.
    std::u16string word = u"m";
    // Counts from one, so a word wider than the width still counts, as a line holds at least one.
    auto wordsIn = [&](int width)
    {
        std::size_t words = 1;
        std::u16string joined = word;
        while (Advance(joined + u" " + word) <= width)
        {
            joined += u" " + word;
            ++words;
        }
        return words;
    };
    // A word length for which the indent costs a word.
    while (wordsIn(170) == wordsIn(200))
        word += u"m";
    const std::size_t firstWords = wordsIn(200);
    const std::size_t laterWords = wordsIn(170);
    // Enough words for three full lines and one over, so the third line ends at a wrap and not at
    // the end of the text.
    std::u16string text = word;
    for (std::size_t i = 1; i < firstWords + 2 * laterWords + 1; ++i)
        text += u" " + word;
    const Lines lines = Formatter::FormatLines(m_font, bounds, true, text.c_str(), text.size());
    // A word and the space after it. A line of k words is k * n - 1 long: with n = 4 and two
    // words, 7 characters, and the next line starts at 8.
    const std::size_t n = word.size() + 1;
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], (FormattedLine{0, firstWords * n - 1}));
    EXPECT_EQ(lines[1], (FormattedLine{firstWords * n, laterWords * n - 1}));
    EXPECT_EQ(lines[2], (FormattedLine{(firstWords + laterWords) * n, laterWords * n - 1}));
}

TEST_F(FormatterTest, BoundsAndArgumentsAreChecked)
{
    struct Case
    {
        float width;
        float left;
        float right;
        const char* error; // null: accepted
    };
    // Indents may add up to exactly the width (60 + 40). The row with -1 and 200 breaks two rules
    // and pins their order: the sign is reported before the total.
    const Case cases[] = {
        {100, 60, 40, nullptr},
        {100, 60, 41, "leftIndent, rightIndent: Total indentation must not exceed width."},
        {100, -1, 0, "leftIndent: Must not be negative."},
        {100, 0, -1, "rightIndent: Must not be negative."},
        {100, -1, 200, "leftIndent: Must not be negative."},
        {0, 0, 0, "width: Must be positive."},
        {-5, 0, 0, "width: Must be positive."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.left) + " " + std::to_string(c.right));
        try
        {
            IndentedTextBounds::Create(c.width, c.left, c.right);
            EXPECT_EQ(c.error, nullptr);
        }
        catch (const std::out_of_range& error)
        {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    EXPECT_THROW(FixedWidthTextBounds::Create(0.0f), std::out_of_range);
    EXPECT_FLOAT_EQ(FixedWidthTextBounds::Create(3.5f)->Width(7), 3.5f);
    EXPECT_FLOAT_EQ(FixedWidthTextBounds::Create(3.5f)->LeftIndent(7), 0.0f);

    TextBounds* bounds = FixedWidthTextBounds::Create(50.0f);
    EXPECT_THROW(Formatter::FormatLines(nullptr, bounds, true, u"a", 1), NullPointerException);
    EXPECT_THROW(Formatter::FormatLines(m_font, nullptr, true, u"a", 1), NullPointerException);
    // A null text is refused even when its length is 0.
    EXPECT_THROW(Formatter::FormatLines(m_font, bounds, true, nullptr, 0), NullPointerException);

    const Lines lines{{0, 2}};
    EXPECT_EQ(Formatter::GetLine(lines, 0), (FormattedLine{0, 2}));
    try
    {
        Formatter::GetLine(lines, 1);
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "line: Formatter line number out of range.");
    }
}

TEST(TextAlignmentTest, ParseTakesTheThreeNamesExactly)
{
    EXPECT_EQ(TextAlignment::Parse("Left"), TextAlignment::Left);
    EXPECT_EQ(TextAlignment::Parse("Center"), TextAlignment::Center);
    EXPECT_EQ(TextAlignment::Parse("Right"), TextAlignment::Right);
    // Pins the number too: the document cache tests cast 3 as a value just outside the
    // enumeration.
    EXPECT_EQ(static_cast<int>(TextAlignment::Right), 2);
    // Near misses in case, spelling and trailing space, and an empty name: nothing is trimmed or
    // folded before the comparison.
    for (const char* text : {"center", "LEFT", "", "Right ", "Centre"})
    {
        try
        {
            TextAlignment::Parse(text);
            ADD_FAILURE() << text;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), "s: Unrecognized alignment type.");
        }
    }
}

} // namespace
} // namespace Corvanth
