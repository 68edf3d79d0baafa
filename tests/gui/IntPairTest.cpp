// The "x, y" texts of settings and layouts: read by the C integer rule, written back in the
// form the reader takes.

#include "gui/ParseIntPair.h"

#include <gtest/gtest.h>

#include <string>

namespace Corvanth
{
namespace
{

TEST(IntPairTest, ParsesTheStoredForms)
{
    struct Case
    {
        const char* text;
        PointI expected;
    };
    const Case cases[] = {
        {"2, 1", {2, 1}},
        {"", {0, 0}},        // "inventory:" without numbers
        {"7", {7, 0}},       // no separator
        {" -3,  12", {-3, 12}},
        {"4x, y9", {4, 0}},  // leading digits only
        {"3;4", {3, 0}},     // ";" ends the pair
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(ParseIntPair(entry.text), entry.expected);
    }
}

TEST(IntPairTest, FormatsWhatParsingReadsBack)
{
    EXPECT_EQ(FormatIntPair(PointI{2, 1}), "2, 1");
    EXPECT_EQ(FormatIntPair(PointI{0, 0}), "0, 0");
    for (const PointI pair : {PointI{-3, 12}, PointI{2147483647, -2147483647 - 1}})
        EXPECT_EQ(ParseIntPair(FormatIntPair(pair)), pair);
}

} // namespace
} // namespace Corvanth
