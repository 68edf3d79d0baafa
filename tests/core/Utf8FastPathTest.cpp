// The block-at-a-time UTF-8 conversions against the plain ones, on tricky sequences placed after
// and before ASCII runs of every length from 0 to 17, so that each sequence falls at every offset
// of a 16-byte block and of an 8-byte word.
#include "TextTestSupport.h"
#include "core/Exceptions.h"
#include "core/Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Corvanth;

namespace
{

using Testing::Bytes;

// A decoding's whole outcome: the text, or the exception's message.
struct Decoded
{
    std::u16string text;
    std::string error;
    bool operator==(const Decoded&) const = default;
};

template <typename Decode>
Decoded Outcome(Decode decode)
{
    try
    {
        return {decode(), {}};
    }
    catch (const UnicodeException& e)
    {
        return {{}, e.what()};
    }
}

std::string AsciiRun(std::size_t length)
{
    std::string run;
    for (std::size_t k = 0; k < length; ++k)
        run.push_back(static_cast<char>('a' + k % 26));
    return run;
}

std::string Printable(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes)
    {
        auto b = static_cast<unsigned char>(c);
        out +=
            b >= 0x20 && b < 0x7F ? std::string(1, c) : std::string{'<', digits[b >> 4], digits[b & 15], '>'};
    }
    return out;
}

void ExpectSameDecoding(const std::string& bytes)
{
    for (bool lenient : {false, true})
    {
        Decoded fast = Outcome([&] { return FromUtf8Lenient(bytes, lenient); });
        Decoded plain = Outcome([&] { return DecodeUtf8Plain(bytes.data(), bytes.size(), lenient); });
        ASSERT_EQ(fast, plain) << Printable(bytes) << " lenient=" << lenient;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    ASSERT_EQ(IsValidUtf8(bytes), IsValidUtf8Plain(data, bytes.size())) << Printable(bytes);
}

} // namespace

TEST(Utf8FastPathTest, DecodingAgreesWithPlainAroundAsciiRuns)
{
    const std::vector<std::string> pieces = {
        "",
        Bytes({0x00}),
        Bytes({0x7F}),
        Bytes({0xC3, 0xA9}),             // two bytes
        Bytes({0xDF, 0xBF}),             // highest two-byte form
        Bytes({0xE2, 0x82, 0xAC}),       // three bytes
        Bytes({0xEF, 0xBF, 0xBF}),       // U+FFFF
        Bytes({0xED, 0xA0, 0xBD}),       // an encoded surrogate
        Bytes({0xF0, 0x9F, 0x98, 0x80}), // four bytes
        Bytes({0xF4, 0x90, 0x80, 0x80}), // beyond U+10FFFF
        Bytes({0xC0, 0x80}),             // overlong forms
        Bytes({0xC1, 0xBF}),
        Bytes({0xE0, 0x80, 0x80}),
        Bytes({0xE0, 0x9F, 0xBF}),
        Bytes({0xF0, 0x80, 0x80, 0x80}),
        Bytes({0x80}), // lone continuation bytes
        Bytes({0xBF, 0xBF}),
        Bytes({0xC3}), // truncated sequences
        Bytes({0xE2, 0x82}),
        Bytes({0xF0, 0x9F, 0x98}),
        Bytes({0xC3, 0x41}), // ASCII where a continuation byte belongs
        Bytes({0xE2, 0x41, 0x41}),
        Bytes({0xF5}), // bytes that never start a sequence
        Bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),
        Bytes({0xFE}),
        Bytes({0xFF}),
        Bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xD0, 0xB0}), // valid sequences back to back
    };
    for (const std::string& piece : pieces)
    {
        for (std::size_t before = 0; before <= 17; ++before)
        {
            for (std::size_t after = 0; after <= 17; ++after)
                ExpectSameDecoding(AsciiRun(before) + piece + AsciiRun(after));
            // The same piece twice, an ASCII run apart, then a long ASCII tail.
            ExpectSameDecoding(piece + AsciiRun(before) + piece + AsciiRun(40));
        }
    }
}

// The same pieces inside text that is not ASCII, at every byte offset of a 64-byte block and
// across the boundary to the next, so that the block-wide decoding sees each of them.
TEST(Utf8FastPathTest, DecodingAgreesWithPlainInsideMixedBlocks)
{
    const std::string euro = Bytes({0xE2, 0x82, 0xAC});
    const std::string mixed = Bytes({0xC3, 0xA9}) + "a" + euro + Bytes({0xD0, 0xB0}) + " " + euro;
    std::string tail;
    while (tail.size() < 140)
        tail += mixed;
    const std::vector<std::string> pieces = {
        Bytes({0xC3, 0xA9}),
        Bytes({0xE2, 0x82, 0xAC}),
        Bytes({0xED, 0xA0, 0xBD}),
        Bytes({0xEF, 0xBF, 0xBF}),
        Bytes({0xF0, 0x9F, 0x98, 0x80}),
        Bytes({0xC0, 0x80}),
        Bytes({0xC1, 0xBF}),
        Bytes({0xE0, 0x80, 0x80}),
        Bytes({0xE0, 0x9F, 0xBF}),
        Bytes({0xE0, 0xA0, 0x80}),
        Bytes({0x80}),
        Bytes({0xBF, 0xBF}),
        Bytes({0xC3, 0x41}),
        Bytes({0xE2, 0x41, 0x41}),
        Bytes({0xE2, 0x82, 0x41}),
        Bytes({0xF5}),
        Bytes({0xFF}),
        Bytes({0xC3}),
        Bytes({0xE2, 0x82}),
    };
    for (const std::string& piece : pieces)
        for (std::size_t offset = 0; offset <= 130; ++offset)
        {
            std::string prefix;
            for (std::size_t k = 0; k < offset / 3; ++k)
                prefix += euro;
            prefix += AsciiRun(offset % 3);
            ExpectSameDecoding(prefix + piece + tail);
            // The piece as the last bytes, where a sequence may be cut short.
            ExpectSameDecoding(tail.substr(0, 60) + prefix + piece);
        }
}

TEST(Utf8FastPathTest, DecodingKeepsItsResultsOnTrickyInputs)
{
    // Outcomes of the plain decoding itself, so that the reference cannot drift either.
    const std::string unsupported = "Unsupported UTF-8 code sequence.";
    const std::string incomplete = "Incomplete UTF-8 code sequence.";
    const std::string run = AsciiRun(13);
    const std::u16string wideRun(run.begin(), run.end());
    struct Case
    {
        std::string bytes;
        Decoded strict;
        Decoded lenient;
    };
    const Case cases[] = {
        {run, {wideRun, {}}, {wideRun, {}}},
        {run + Bytes({0xC3, 0xA9}) + run,
         {wideRun + u"\u00E9" + wideRun, {}},
         {wideRun + u"\u00E9" + wideRun, {}}},
        // A byte that is no continuation ends the sequence: refused, or one replacement
        // character with the byte kept as the next character.
        {run + Bytes({0xC3, 0x41}), {{}, unsupported}, {wideRun + u"\uFFFDA", {}}},
        {run + Bytes({0xE2, 0x41, 0x41}) + run, {{}, unsupported}, {wideRun + u"\uFFFDAA" + wideRun, {}}},
        {run + Bytes({0xE2, 0x82, 0x41}) + run, {{}, unsupported}, {wideRun + u"\uFFFDA" + wideRun, {}}},
        {Bytes({0xC3, 0xC3, 0xA9}) + run, {{}, unsupported}, {u"\uFFFD\u00E9" + wideRun, {}}},
        {Bytes({0xE2, 0xC3, 0xA9, 0x41}), {{}, unsupported}, {u"\uFFFD\u00E9A", {}}},
        {run + Bytes({0xC1, 0xBF}), {{}, unsupported}, {{}, unsupported}},
        {run + Bytes({0xE2, 0x82}), {{}, incomplete}, {wideRun, {}}},
        {run + Bytes({0xF0, 0x9F, 0x98}), {{}, incomplete}, {{}, incomplete}},
        {run + Bytes({0xF0, 0x9F, 0x98, 0x80}), {{}, unsupported}, {wideRun, {}}},
        {run + Bytes({0x80}) + run, {{}, unsupported}, {wideRun, {}}},
        {run + Bytes({0xF5}) + run, {{}, unsupported}, {wideRun, {}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Outcome([&] { return DecodeUtf8Plain(c.bytes.data(), c.bytes.size(), false); }), c.strict)
            << Printable(c.bytes);
        EXPECT_EQ(Outcome([&] { return DecodeUtf8Plain(c.bytes.data(), c.bytes.size(), true); }), c.lenient)
            << Printable(c.bytes);
        ExpectSameDecoding(c.bytes);
    }
}

TEST(Utf8FastPathTest, EncodingAgreesWithPlainAroundAsciiRuns)
{
    const std::vector<std::u16string> pieces = {
        u"",
        std::u16string(1, u'\0'),
        u"\u007F",
        u"\u0080",
        u"\u00E9",
        u"\u00FF",
        u"\u0100", // would pass as ASCII if only the low byte were looked at
        u"\u07FF",
        u"\u0800",
        u"\u20AC",
        u"\uFF01",
        u"\uFFFF",
        u"\xD83D\xDE00", // a surrogate pair
        u"\xD83D",       // lone surrogates
        u"\xDE00",
        u"\u00E9\u4E16\xD83D",
    };
    for (const std::u16string& piece : pieces)
    {
        for (std::size_t before = 0; before <= 17; ++before)
        {
            for (std::size_t after = 0; after <= 17; ++after)
            {
                std::string runBefore = AsciiRun(before);
                std::string runAfter = AsciiRun(after);
                std::u16string text = std::u16string(runBefore.begin(), runBefore.end()) + piece +
                                      std::u16string(runAfter.begin(), runAfter.end());
                std::string plain = ToUtf8Plain(text);
                ASSERT_EQ(ToUtf8(text), plain) << Printable(plain);
                std::string reused = "left over from before";
                ToUtf8Into(text, reused);
                ASSERT_EQ(reused, plain);
                ASSERT_EQ(FromUtf8(plain), text) << Printable(plain);
            }
        }
    }
    // The plain encoding itself: one to three bytes per unit, surrogates one by one.
    EXPECT_EQ(ToUtf8Plain(u"a\u00E9\u20AC\xD83D\xDE00"),
              "a" + Bytes({0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
}

// Every unit value once, in every lane of the sixteen-unit blocks: each unit shifted by one
// position per pass, so a wrong byte for any range or lane shows.
TEST(Utf8FastPathTest, EncodingAgreesWithPlainForEveryUnitInEveryLane)
{
    std::u16string everyUnit(0x10000, u'\0');
    for (std::size_t unit = 0; unit < everyUnit.size(); ++unit)
        everyUnit[unit] = static_cast<char16_t>(unit);
    for (std::size_t shift = 0; shift < 16; ++shift)
    {
        const std::u16string text = std::u16string(shift, u'x') + everyUnit;
        ASSERT_EQ(ToUtf8(text), ToUtf8Plain(text)) << "shift " << shift;
    }
}
