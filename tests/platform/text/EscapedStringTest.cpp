/*
 * Checks the colour markup of text: ^p(colour) pushes a colour, ^s(colour) replaces the current
 * one, ^o pops it and ^^ stands for a plain caret. Parse splits marked-up text into plain text and
 * colour spans, looking up named colours in a storage object that the fixture fills anew for each
 * test. Escape and FillPlaceholder work in the other direction and keep foreign text from acting
 * as markup, which the last two tests check by parsing their results.
 */
#include "platform/text/EscapedString.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"
#include "data/vfs/NativeFileSystem.h"
#include "data/storage/ObjectStorage.h"
#include "data/storage/StorageObject.h"
#include "data/vfs/VirtualFileSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace Corvanth
{

// The colour is printed in hexadecimal, and std::dec then sets the stream back because the rest of
// the failure message uses it too.
static void PrintTo(const ColorSpan& span, std::ostream* out)
{
    *out << "{" << span.start << ", " << span.end << ", " << std::hex << span.color.ToPacked() << std::dec
         << "}";
}

namespace
{

using Testing::TempDir;

constexpr Color kWhite = Color::FromArgb(255, 255, 255, 255);
constexpr Color kRed = Color::FromArgb(255, 255, 0, 0);
constexpr Color kGreen = Color::FromArgb(255, 0, 255, 0);
constexpr Color kBlue = Color::FromArgb(255, 0, 0, 255);
constexpr Color kBlack = Color::FromArgb(255, 0, 0, 0);
// "Gold" in the colour storage: R 1, G 0.8, alpha 0.5.
constexpr Color kGold = Color::FromArgb(127, 255, 204, 0);
// "Grün" (a key with a non-ASCII letter): G 1.
constexpr Color kGruen = kGreen;

class EscapedStringTest : public testing::Test
{
protected:
    EscapedStringTest() : m_fileSystem(MakeRef<VirtualFileSystem>())
    {
        m_fileSystem->Mount(MakeRef<NativeFileSystem>(m_folder.Path().string()));
        m_storage = GC::New<ObjectStorage>(m_fileSystem);
        m_colors = m_storage->CreateObject(nullptr);
        // Each channel is a float under "name.channel", and Parse scales it to 0-255 and drops the
        // fraction: 0.8 gives 204, 0.5 gives 127. Gold has no B and gets 0. The key with the
        // umlaut has only G and yet comes out opaque, so a missing alpha counts as 1.
        m_colors->SetFloat("Gold.R", 1.0f);
        m_colors->SetFloat("Gold.G", 0.8f);
        m_colors->SetFloat("Gold.A", 0.5f);
        m_colors->SetFloat(ToUtf8(u"Gr\u00fcn.G"), 1.0f);
    }

    TempDir m_folder;
    RefPtr<VirtualFileSystem> m_fileSystem;
    ObjectStorage* m_storage;
    StorageObject* m_colors;
};

TEST_F(EscapedStringTest, ParseGivesPlainTextAndGaplessSpans)
{
    struct Case
    {
        std::u16string escaped;
        std::u16string text;
        std::vector<ColorSpan> spans;
    };
    // A span runs from start up to but not including end, counted in the plain text without
    // markup. "red plain" gives {0, 3} in red and {3, 9} in white, the initial colour when none is
    // passed. Markup without any text between leaves no span.
    const Case cases[] = {
        {u"a^^b", u"a^b", {{0, 3, kWhite}}},
        {u"", u"", {}},
        {u"^p(1,0,0)^o", u"", {}},
        {u"^p(1,0,0)red^o plain", u"red plain", {{0, 3, kRed}, {3, 9, kWhite}}},
        {u"^s(1,0,0)all", u"all", {{0, 3, kRed}}},
        // Pushing the colour already on top, or pushing and popping between two characters,
        // does not split the span.
        {u"a^p(1,1,1)b^oc", u"abc", {{0, 3, kWhite}}},
        {u"x^p(0,0,1)^oy", u"xy", {{0, 2, kWhite}}},
        {u"^p(Gold)g^p(0,0,1)b^o^og", u"gbg", {{0, 1, kGold}, {1, 2, kBlue}, {2, 3, kWhite}}},
        {u"^s(1,0,0)r^p(0,1,0)g^o^s(0,0,1)b", u"rgb", {{0, 1, kRed}, {1, 2, kGreen}, {2, 3, kBlue}}},
        // Neither numbers nor a stored key: opaque black. Colour names are case-sensitive.
        {u"^p(Unknown)k^o^p(gold)k^o", u"kk", {{0, 2, kBlack}}},
        {u"^p(Gr\u00fcn)g^o", u"g", {{0, 1, kGruen}}},
        // The colour text ends at the first ")"; later ones are text.
        {u"^p(1,0,0)a)b^o", u"a)b", {{0, 3, kRed}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToUtf8(c.escaped));
        // Both outputs start with old contents, so a Parse that added to them instead of starting
        // over would fail every case.
        std::u16string text = u"left over";
        ColorSpans spans;
        spans.Add(kBlack, 4, 0);
        EscapedString::Parse(m_colors, c.escaped, text, spans);
        EXPECT_EQ(ToUtf8(text), ToUtf8(c.text));
        EXPECT_EQ(spans.GetSpans(), c.spans);
    }
}

TEST_F(EscapedStringTest, InitialColourIsTheBottomOfTheStack)
{
    std::u16string text;
    ColorSpans spans;
    // After ^o the colour is blue again, not white, since blue lies at the bottom of the stack.
    EscapedString::Parse(m_colors, u"in ^p(1,0,0)red^o!", text, spans, kBlue);
    EXPECT_EQ(spans.GetSpans(), (std::vector<ColorSpan>{{0, 3, kBlue}, {3, 6, kRed}, {6, 7, kBlue}}));
    // ^s may replace the bottom colour itself, so no blue is left. The outputs of the first call
    // are reused on purpose and must be overwritten.
    EscapedString::Parse(m_colors, u"^s(Gold)set", text, spans, kBlue);
    EXPECT_EQ(spans.GetSpans(), (std::vector<ColorSpan>{{0, 3, kGold}}));
}

TEST_F(EscapedStringTest, MalformedMarkupFailsWithItsTextAndKeepsWhatWasParsed)
{
    struct Case
    {
        std::u16string escaped;
        const char* message;
        std::u16string parsedBefore;
    };
    // An unclosed ^p is noticed only at the end of the input, after "x" has been written. The
    // bottom colour can't be popped, so in "^p(1,0,0)^o^o" the first ^o succeeds and the second
    // fails. Codes are case-sensitive: ^O is unknown.
    const Case cases[] = {
        {u"^p(1,0,0)x", "string: Stack height changed.", u"x"},
        {u"x^", "string: Bad escaping (ended early).", u"x"},
        {u"ab^q", "string: Bad escaping (unrecognized code).", u"ab"},
        {u"^O", "string: Bad escaping (unrecognized code).", u""},
        {u"a^o", "string: Stack height already at minimum.", u"a"},
        {u"^p(1,0,0)^o^o", "string: Stack height already at minimum.", u""},
        {u"ab^p", "string: Bad escaping on set (ended early).", u"ab"},
        {u"^s", "string: Bad escaping on set (ended early).", u""},
        {u"^px(1,0,0)", "string: Bad escaping on set (expected '(').", u""},
        {u"z^p(1,0,0", "string: Bad escaping on set (')' missing).", u"z"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ToUtf8(c.escaped));
        std::u16string text;
        ColorSpans spans;
        try
        {
            EscapedString::Parse(m_colors, c.escaped, text, spans);
            // ADD_FAILURE records the failure and carries on, so the text is still compared and
            // the remaining cases run. FAIL would leave the test here.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(ToUtf8(text), ToUtf8(c.parsedBefore));
    }
}

TEST_F(EscapedStringTest, ParseRefusesItsOwnInputAsOutputAndANullStorage)
{
    std::u16string text = u"abc";
    ColorSpans spans;
    try
    {
        EscapedString::Parse(m_colors, text, text, spans);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "string: Cannot be the same as escapedString.");
    }
    // The refusal has to come before the output is touched, or the input would be lost with it.
    EXPECT_EQ(ToUtf8(text), "abc");

    std::u16string out;
    try
    {
        // The text names no colour, so the null storage must be refused up front and not at the
        // first lookup.
        EscapedString::Parse(nullptr, u"abc", out, spans);
        ADD_FAILURE() << "no exception";
    }
    catch (const NullPointerException& error)
    {
        EXPECT_STREQ(error.what(), "colorStorage: Must not be null.");
    }
}

TEST_F(EscapedStringTest, EscapedTextParsesBackToItself)
{
    const std::u16string texts[] = {u"50^2",           u"^",       u"^^",
                                    u"^p(1,0,0)red^o", u"a^ob^s(", u"\u00e9t\u00e9 \xd800 ^"};
    EXPECT_EQ(ToUtf8(EscapedString::Escape(u"50^2")), "50^^2");
    for (const std::u16string& original : texts)
    {
        SCOPED_TRACE(ToUtf8(original));
        std::u16string text;
        ColorSpans spans;
        EscapedString::Parse(m_colors, EscapedString::Escape(original), text, spans, kGreen);
        // The last text holds a lone surrogate, which has no valid UTF-8 form, so the UTF-16
        // strings are compared directly.
        EXPECT_TRUE(text == original);
        // One span in the initial colour over the whole length shows that nothing in the text was
        // taken as markup.
        EXPECT_EQ(spans.GetSpans(),
                  (std::vector<ColorSpan>{{0, static_cast<std::uint32_t>(original.size()), kGreen}}));
    }
}

TEST_F(EscapedStringTest, PeerValuesFilledIntoATemplateShowLiterally)
{
    std::u16string line = u"^p(0,1,0){Name}^o: {Text}";
    // The value goes in with its carets doubled. Unescaped, its last ^p would never be popped and
    // Parse would throw, as would the caret at the end of "hi ^".
    EscapedString::FillPlaceholder(line, u"Name", u"^p(1,0,0)Boss^o^p(1,0,0)");
    EscapedString::FillPlaceholder(line, u"Text", u"hi ^");

    std::u16string text;
    ColorSpans spans;
    EscapedString::Parse(m_colors, line, text, spans);
    EXPECT_EQ(ToUtf8(text), "^p(1,0,0)Boss^o^p(1,0,0): hi ^");
    // The literal name is 24 characters long: 9 for ^p(1,0,0), 4 for Boss, 2 for ^o and 9 again.
    // The template's own ^p and ^o still work, so the name is green and the 6 characters of ": hi
    // ^" are white.
    EXPECT_EQ(spans.GetSpans(), (std::vector<ColorSpan>{{0, 24, kGreen}, {24, 30, kWhite}}));
}

} // namespace
} // namespace Corvanth
