/*
 * Checks hex encoding and decoding of raw bytes and of UTF-16 text, which passes through UTF-8 on
 * the way. Decoding is lenient throughout: bad input yields zeros or a shorter result.
 */
#include "core/system/HexText.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Corvanth;

TEST(HexTextTest, EncodesLowerCaseHighNibbleFirst)
{
    EXPECT_EQ(HexEncode(std::string_view("\x00\xAB", 2)), "00ab");
    EXPECT_EQ(HexEncode(std::vector<std::uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}),
              "0123456789abcdef");
    EXPECT_EQ(HexEncode(std::string_view()), "");
    EXPECT_EQ(HexEncode(u"\u00E9"), "c3a9");

    // The 'x' fill shows that one input byte writes exactly two digits and no terminator.
    char digits[4] = {'x', 'x', 'x', 'x'};
    const std::uint8_t byte = 0xF0;
    HexEncodeBytes(&byte, 1, digits);
    EXPECT_EQ(std::string(digits, 4), "f0xx");
}

TEST(HexTextTest, DecodesEitherCaseAndCountsOtherCharactersAsZero)
{
    struct Case
    {
        const char* text;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"00ab", {0x00, 0xAB}},
        {"00AB", {0x00, 0xAB}},
        {"0g", {0x00}},
        {"g1", {0x01}},
        {"zz", {0x00}},
        {"abc", {0xAB}}, // an odd last digit is ignored
        {"a", {}},
        {"", {}},
        {"fF09", {0xFF, 0x09}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexDecodeToBytes(c.text), c.bytes) << c.text;

    std::uint8_t out[2] = {0x55, 0x55};
    // The count is in output bytes, so 1 reads only "7f" and the second byte keeps its 0x55 fill.
    HexDecodeBytes("7fzz99", 1, out);
    EXPECT_EQ(out[0], 0x7F);
    EXPECT_EQ(out[1], 0x55);
}

TEST(HexTextTest, DecodeTextReadsUtf8Leniently)
{
    // The bytes c3 a9 form U+00E9 and e2 82 ac form U+20AC.
    EXPECT_EQ(HexDecodeText("c3a9e282ac"), u"\u00E9\u20AC");
    EXPECT_EQ(HexDecodeText(HexEncode(u"Velmor \u0430\xD83D\xDE00")), u"Velmor \u0430\xD83D\xDE00");
    // Lenient decoding drops an unfinished sequence at the end.
    EXPECT_EQ(HexDecodeText("61e282"), u"a");
}
