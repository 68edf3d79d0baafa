/*
 * Checks the text helpers: conversion between UTF-8, Latin-1 and UTF-16, trimming and classifying,
 * splitting and replacing, and turning numbers into text and back. Decoding is run from a table in
 * strict and lenient mode, and validation is compared with a simple reference over short byte
 * sequences. The number tests run once per C locale to show that the results do not depend on it.
 * Grouped numbers use a separate user locale, which is shared state that the test puts back.
 */
#include "core/Text.h"

#include "TextTestSupport.h"
#include "core/Exceptions.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace Corvanth;

namespace
{

using Testing::Bytes;

struct DecodeCase
{
    std::string bytes;
    std::u16string strict;   // expected strict result when strictError is empty
    const char* strictError; // nullptr: strict decoding succeeds
    std::u16string lenient;  // expected lenient result when lenientError is empty
    const char* lenientError;
};

TEST(TextTest, Utf8DecodingStrictAndLenient)
{
    const char* unsupported = "Unsupported UTF-8 code sequence.";
    const char* incomplete = "Incomplete UTF-8 code sequence.";
    // Lenient decoding keeps the text before a bad or cut sequence and drops the rest: "a", a
    // four-byte sequence and "b" give just "a". It still fails on the overlong forms C0 80 and E0
    // 80 80, and on a four-byte sequence that is cut short.
    const DecodeCase cases[] = {
        {Bytes({0xC3, 0xA9}), u"\u00E9", nullptr, u"\u00E9", nullptr},
        {Bytes({0xD0, 0xB0}), u"\u0430", nullptr, u"\u0430", nullptr},
        {Bytes({0xE2, 0x82, 0xAC}), u"\u20AC", nullptr, u"\u20AC", nullptr},
        {Bytes({0xC0, 0x80}), u"", unsupported, u"", unsupported},
        {Bytes({0xE0, 0x80, 0x80}), u"", unsupported, u"", unsupported},
        {"ab" + Bytes({0xE2, 0x82}), u"", incomplete, u"ab", nullptr},
        {"ab" + Bytes({0xC3}), u"", incomplete, u"ab", nullptr},
        {"a" + Bytes({0xF0, 0x9F, 0x98, 0x80}) + "b", u"", unsupported, u"a", nullptr},
        {"a" + Bytes({0xF0, 0x9F, 0x98}), u"", incomplete, u"", incomplete},
        {"a" + Bytes({0x80}) + "b", u"", unsupported, u"a", nullptr},
        {"a" + Bytes({0xFF}), u"", unsupported, u"a", nullptr},
        // Encoded surrogates decode as single units.
        {Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), u"\xD83D\xDE00", nullptr, u"\xD83D\xDE00", nullptr},
    };
    for (const DecodeCase& c : cases)
    {
        // Going through Latin-1 turns each byte into one character, so even invalid input can be
        // shown in the trace.
        SCOPED_TRACE(ToUtf8(FromLatin1(c.bytes)));
        for (bool lenient : {false, true})
        {
            const char* error = lenient ? c.lenientError : c.strictError;
            if (error)
            {
                try
                {
                    FromUtf8Lenient(c.bytes, lenient);
                    ADD_FAILURE() << "no exception, lenient=" << lenient;
                }
                catch (const UnicodeException& e)
                {
                    EXPECT_STREQ(e.what(), error);
                }
            }
            else
            {
                EXPECT_EQ(FromUtf8Lenient(c.bytes, lenient), lenient ? c.lenient : c.strict);
            }
        }
    }
    EXPECT_THROW(DecodeUtf8(nullptr, 0, false), NullPointerException);
}

TEST(TextTest, Utf8EncodingRoundTripsEveryCodeUnit)
{
    // Surrogates are encoded one by one, D83D as ED A0 BD and DE00 as ED B8 80, where standard
    // UTF-8 would use four bytes for the pair.
    EXPECT_EQ(ToUtf8(u"\xD83D\xDE00"), Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
    std::u16string all;
    // The range includes the surrogates, and DBFF stands directly before DC00, so a complete pair
    // must also come back as two units.
    for (unsigned unit = 1; unit <= 0xFFFF; ++unit)
        all.push_back(static_cast<char16_t>(unit));
    EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
}

// A plain RFC 3629 check: accepts complete sequences and an unfinished tail.
bool ReferenceUtf8Prefix(const unsigned char* b, std::size_t n)
{
    std::size_t i = 0;
    while (i < n)
    {
        unsigned lead = b[i];
        std::size_t length;
        // These bounds apply to the second byte only; later bytes may be anything from 80 to BF.
        unsigned low = 0x80, high = 0xBF;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            // E0 followed by less than A0 would be an overlong form, and ED followed by more than
            // 9F would encode a surrogate.
            if (lead == 0xE0)
                low = 0xA0;
            if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            // F0 needs at least 90, since smaller values fit in three bytes. F4 allows at most 8F,
            // since F4 90 would start at 0x110000, above the last code point.
            if (lead == 0xF0)
                low = 0x90;
            if (lead == 0xF4)
                high = 0x8F;
        }
        else
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            // The bytes that are present have been checked by now, so E2 82 passes as unfinished
            // while E0 80 has already failed.
            if (i + k >= n)
                return true;
            unsigned next = b[i + k];
            unsigned lo = k == 1 ? low : 0x80;
            unsigned hi = k == 1 ? high : 0xBF;
            if (next < lo || next > hi)
                return false;
        }
        i += length;
    }
    return true;
}

TEST(TextTest, IsValidUtf8AgreesWithReferenceOnAllShortSequences)
{
    unsigned char b[3];
    for (unsigned x = 0; x < 256; ++x)
    {
        b[0] = static_cast<unsigned char>(x);
        ASSERT_EQ(IsValidUtf8(b, 1), ReferenceUtf8Prefix(b, 1)) << x;
        for (unsigned y = 0; y < 256; ++y)
        {
            b[1] = static_cast<unsigned char>(y);
            ASSERT_EQ(IsValidUtf8(b, 2), ReferenceUtf8Prefix(b, 2)) << x << " " << y;
            // Only these leads can take a third byte into their sequence. The limit leaves 21 *
            // 65536 = 1376256 checks in the inner loop instead of 2^24.
            if (x < 0xE0 || x > 0xF4)
                continue;
            for (unsigned z = 0; z < 256; ++z)
            {
                b[2] = static_cast<unsigned char>(z);
                ASSERT_EQ(IsValidUtf8(b, 3), ReferenceUtf8Prefix(b, 3)) << x << " " << y << " " << z;
            }
        }
    }
    EXPECT_TRUE(IsValidUtf8(Bytes({0xF0, 0x9F, 0x98, 0x80})));
    EXPECT_FALSE(IsValidUtf8(Bytes({0xF4, 0x90, 0x80, 0x80})));
    EXPECT_TRUE(IsValidUtf8(std::string_view()));
}

TEST(TextTest, Latin1ReplacesWhatItCannotHold)
{
    EXPECT_EQ(ToLatin1(u"Caf\u00E9 \u20AC"), "Caf\xE9 ?");
    EXPECT_EQ(FromLatin1("\xE9\xFF"), u"\u00E9\u00FF");
}

TEST(TextTest, WhiteSpaceTrimsAndTests)
{
    EXPECT_EQ(Trim(u"\u3000\u00A0\t x y\u2009\u0000"), u"x y");
    EXPECT_EQ(Trim(u"\u3000\u00A0\t\t"), u"");
    EXPECT_EQ(TrimStart(u" a "), u"a ");
    EXPECT_EQ(TrimEnd(u" a "), u" a");
    // The narrow form treats the byte A0, Latin-1's no-break space, as white space.
    EXPECT_EQ(TrimNarrow(std::string("\t a\xA0", 4)), "a");
    EXPECT_EQ(TrimTrailingNuls(std::u16string(u"ab\0\0", 4)), u"ab");
    EXPECT_TRUE(IsWhiteSpaceText(u""));
    // The zero-width space does not count as white space, but U+180E does, though newer Unicode
    // versions no longer class it so.
    EXPECT_FALSE(IsWhiteSpace(u'\u200B'));
    EXPECT_TRUE(IsWhiteSpace(u'\u180E'));
}

TEST(TextTest, ClassifiesTexts)
{
    struct EmailCase
    {
        std::u16string text;
        bool emailLike;
    };
    // An @ is needed with text on both sides; in "a@@" the first one has the second after it,
    // which is enough.
    for (const EmailCase& c : {EmailCase{u"a@b", true}, EmailCase{u"@ab", false}, EmailCase{u"ab@", false},
                               EmailCase{u"@b", false}, EmailCase{u"abc", false}, EmailCase{u"a@@", true}})
        EXPECT_EQ(IsEmailLike(c.text), c.emailLike) << ToUtf8(c.text);

    // The first flag allows a fraction and the second a minus sign. A point needs digits after it,
    // and empty text is no number.
    EXPECT_TRUE(IsNumberText(u"-1.25", true, true));
    EXPECT_FALSE(IsNumberText(u"-1", true, false));
    EXPECT_FALSE(IsNumberText(u"1.", true, true));
    EXPECT_FALSE(IsNumberText(u"1.5", false, true));
    EXPECT_FALSE(IsNumberText(u"", true, true));
    EXPECT_TRUE(RegexMatch("abc123", "[a-z]+\\d+"));
    // The pattern must cover the whole text, so the trailing x makes it fail.
    EXPECT_FALSE(RegexMatch("abc123x", "[a-z]+\\d+"));
    EXPECT_TRUE(RegexMatchWide(u"\u00E9t\u00E9", u"\u00E9.\u00E9"));
}

TEST(TextTest, CleaningAndCase)
{
    // With both flags off, the tab, the private-use character and U+FFFF become spaces while the
    // newline and the full-width A stay. With both on, the newline becomes a space and the
    // full-width A a plain one.
    EXPECT_EQ(SanitizeText(u"a\tb\nc\uFF21\uE000\uFFFF", false, false), u"a b\nc\uFF21  ");
    EXPECT_EQ(SanitizeText(u"a\nb\uFF21", true, true), u"a bA");
    EXPECT_EQ(ToTitleCase(u"hELLO wORLD"), u"Hello World");
    EXPECT_EQ(ToLowerAscii(u"\u00C9A"), u"\u00C9a");
    EXPECT_TRUE(EqualsIgnoreCase(u"GoLd", u"gold"));
    // Runs of spaces shrink to one, and other characters become their decimal code between
    // underscores: '!' is 33 and, below, U+00E9 is 233.
    EXPECT_EQ(ToIdentifierKey(u"  Iron  Sword! "), " iron sword_33_");
    EXPECT_EQ(ToIdentifierKey(u"\uFF21b\u00E9"), "ab_233_");
}

TEST(TextTest, SplittingAndReplacing)
{
    std::u16string before, after;
    EXPECT_TRUE(SplitAtChar(u"key=value=x", u'=', before, after));
    EXPECT_EQ(before, u"key");
    EXPECT_EQ(after, u"value=x");
    // Without a separator the whole text goes to before, and after is cleared of its earlier
    // value.
    EXPECT_FALSE(SplitAtChar(u"plain", u"::", before, after));
    EXPECT_EQ(before, u"plain");
    EXPECT_EQ(after, u"");
    char16_t separator = u'x';
    // The earliest match in the text wins, not the order of the set: the comma is found although
    // the semicolon is listed first.
    EXPECT_TRUE(SplitAtAny(u"a,b;c", u";,", before, after, separator));
    EXPECT_EQ(separator, u',');
    EXPECT_FALSE(SplitAtAny(u"abc", u";,", before, after, separator));
    EXPECT_EQ(separator, 0);
    EXPECT_EQ(CountCharsInSet(std::string_view("a.b.c!"), std::string_view(".!")), 3u);

    // Matches are taken from the left without overlap: the first two letters become "b" and the
    // last stays. Inserted text is not searched again, so replacing "b" by "bb" ends.
    EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
    EXPECT_EQ(ReplaceAll(u"abc", u"b", u"bb"), u"abbc");
    EXPECT_EQ(ReplaceAll(u"abc", u"", u"x"), u"abc");
    EXPECT_EQ(ReplaceOutsideBraces(u"a {a} a", u"a", u"X"), u"X {a} X");
    std::u16string text = u"@lang:Key";
    EXPECT_TRUE(StripPrefix(text, u"@lang:"));
    EXPECT_EQ(text, u"Key");
    EXPECT_FALSE(StripPrefix(text, u"@file:"));
}

TEST(TextTest, Placeholders)
{
    std::u16string text = u"{A}{A} {a}";
    ReplacePlaceholder(text, u"A", u"x");
    EXPECT_EQ(text, u"xx {a}");
    text = u"{A}";
    // The inserted value contains the placeholder itself; searching it again would never finish.
    ReplacePlaceholder(text, u"A", u"{A}");
    EXPECT_EQ(text, u"{A}");
    text = u"{Description} took {Seconds} seconds.";
    ReplacePlaceholderUtf8(text, u"Description", "GC::Collect");
    ReplacePlaceholderFloat(text, u"Seconds", 0.25f);
    EXPECT_EQ(text, u"GC::Collect took 0.250000 seconds.");
}

struct FloatCase
{
    float value;
    const char* text;
};

class NumberTextTest : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // Every case must hold whatever LC_NUMERIC the process runs under.
        m_previous = std::setlocale(LC_ALL, nullptr);
        // A failed setlocale leaves the old locale in force, so running on would test the wrong
        // one.
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, m_previous.c_str()); }

private:
    // Kept as a copy, because a later setlocale call may overwrite the string that the query
    // returned.
    std::string m_previous;
};

TEST_P(NumberTextTest, FloatTextsUseDotAndIntegerRule)
{
    // A float very close to an integer prints as that integer: 2.99995 is 0.00005 away and gives
    // "3", while 3.001 keeps six decimals. 3e9 is whole but above the largest 32-bit int,
    // 2147483647, and keeps its decimals.
    const FloatCase cases[] = {
        {3.00001f, "3"},
        {3.001f, "3.001000"},
        {-2.5f, "-2.500000"},
        {-0.00001f, "0"},
        {2.99995f, "3"},
        {-2.99995f, "-3"},
        {0.5f, "0.500000"},
        {1.25f, "1.250000"},
        {3e9f, "3000000000.000000"},
        // Past 2^23 a float sum x + 0.5 rounds by itself; the rounding must not move the integer.
        {8388609.0f, "8388609"},
        {-8388609.0f, "-8388609"},
        {16777215.0f, "16777215"},
        {8388607.5f, "8388607.500000"},
        {0.49999997f, "0.500000"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(FloatToString(c.value), c.text) << c.value;
    // Doubles use a tighter tolerance: a distance of 0.00002 keeps the decimals and 0.000009 drops
    // them.
    EXPECT_EQ(DoubleToString(2.00002), "2.000020");
    EXPECT_EQ(DoubleToString(2.000009), "2");
    EXPECT_EQ(DoubleToString(2.000001), "2");
    EXPECT_EQ(FloatToWString(0.1f), u"0.100000");
}

TEST_P(NumberTextTest, ParsingRemovesSpacesAndIgnoresLocale)
{
    // The start value -7 tells the outcomes apart: empty text succeeds and stores 0, while a
    // failure leaves the variable as it was.
    int value = -7;
    EXPECT_TRUE(TryParseInt(u"", value));
    EXPECT_EQ(value, 0);
    value = -7;
    EXPECT_FALSE(TryParseInt(u"12a", value));
    EXPECT_EQ(value, -7);
    EXPECT_TRUE(TryParseInt(u"1 234", value));
    EXPECT_EQ(value, 1234);
    EXPECT_TRUE(TryParseInt(u"1\u2009234", value));
    EXPECT_EQ(value, 1234);
    EXPECT_FALSE(TryParseInt(u"99999999999", value));
    // Ordinary and thin spaces are removed from integers, but a tab is not.
    EXPECT_FALSE(TryParseInt(u"1\t2", value));

    double d = 0;
    EXPECT_TRUE(TryParseDouble(u"1.5", d));
    EXPECT_EQ(d, 1.5);
    // The comma is refused even under the German and French locales, where it is the decimal sign.
    // Unlike integers, doubles also refuse inner spaces.
    EXPECT_FALSE(TryParseDouble(u"1,5", d));
    EXPECT_FALSE(TryParseDouble(u"1 5", d));
    EXPECT_FALSE(TryParseDouble(u"1e999", d));
    float f = 0;
    EXPECT_TRUE(TryParseFloat(u"0.25", f));
    EXPECT_EQ(f, 0.25f);

    // The Parse functions, unlike the TryParse ones, take the leading number, ignore what follows
    // it, and give 0 when there is none.
    EXPECT_EQ(ParseInt(u"12abc"), 12);
    EXPECT_EQ(ParseInt(u"abc"), 0);
    EXPECT_EQ(ParseInt64(u"1 000 000 000 000"), 1000000000000LL);
    EXPECT_EQ(ParseDouble(u"2.5x"), 2.5);
    EXPECT_EQ(ParseFloat("0.5"), 0.5f);
    EXPECT_FALSE(ParseBool(u"true"));
    EXPECT_TRUE(ParseBool(u"True"));
    EXPECT_EQ(BoolToWString(false), u"False");
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberTextTest, testing::Values("C", "de_DE.UTF-8", "fr_FR.UTF-8"));

TEST(TextTest, GroupedNumbersFollowTheInjectedLocale)
{
    std::locale previous = GetUserLocale();
    // The std::locale constructor throws when the name is not installed, so this test needs the
    // German locale, where NumberTextTest would skip.
    SetUserLocale(std::locale("de_DE.UTF-8"));
    EXPECT_EQ(FormatGroupedInteger(1234567), u"1.234.567");
    EXPECT_EQ(FormatFixed2(1234.5f), u"1.234,50");
    SetUserLocale(std::locale::classic());
    // The classic locale has no grouping, so the digits stay together.
    EXPECT_EQ(FormatGroupedInteger(-1234567), u"-1234567");
    EXPECT_EQ(FormatFixed2(2.0f), u"2.00");
    std::u16string text = u"{N} gold";
    ReplacePlaceholderGroupedInt(text, u"N", 42);
    EXPECT_EQ(text, u"42 gold");
    SetUserLocale(previous);
}

} // namespace
