#include "game/model/values/ValueRange.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace Corvanth::Model
{
namespace
{

struct ParseCase
{
    const char* text;
    ValueRange range;
};

struct FormatCase
{
    ValueRange range;
    const char* text;
};

const ParseCase kParseCases[] = {
    {"3", {3, 3}},
    {"3 to 5", {3, 5}},
    // The ends are not put in order.
    {"5 to 3", {5, 3}},
    // Only the leading number of each side is read.
    {"3-5", {3, 3}},
    {"abc", {0, 0}},
    {"1 to 2 to 3", {1, 2}},
    {"  2.5 to -1.25 coins", {2.5f, -1.25f}},
    // The separator is exact: no other case and no missing space.
    {"3 TO 5", {3, 3}},
    {"3 to5", {3, 3}},
};

const FormatCase kFormatCases[] = {
    {{4, 4}, "4"},
    {{0.5f, 0.5f}, "0.500000"},
    {{1.5f, 3}, "1.500000 to 3"},
    {{2, 7}, "2 to 7"},
    {{5, 3}, "5 to 3"},
    // Within 0.0001 of an integer the integer is written.
    {{2.99995f, -0.00004f}, "3 to 0"},
};

void CheckTable()
{
    for (const ParseCase& c : kParseCases)
        EXPECT_EQ(ParseValueRange(c.text), c.range) << c.text;
    for (const FormatCase& c : kFormatCases)
        EXPECT_EQ(FormatValueRange(c.range), c.text) << c.text;
    EXPECT_EQ(LegacyImport::FormatRange(-2, 3), "-2 to 3");
    EXPECT_EQ(LegacyImport::FormatRange(7, 7), "7");
    EXPECT_EQ(LegacyImport::FormatRange(3, -2), "3 to -2");
}

TEST(ValueRangeTest, TextFormReadsLeadingNumbersAndWritesEqualEndsOnce)
{
    CheckTable();
    // A NaN end never equals the other, so both are written.
    const std::string text = FormatValueRange({std::nanf(""), std::nanf("")});
    EXPECT_NE(text.find(" to "), std::string::npos) << text;
}

TEST(ValueRangeTest, TextFormIgnoresTheNumericLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is needed";
    CheckTable();
    std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
} // namespace Corvanth::Model
