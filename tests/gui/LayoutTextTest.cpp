// Margin texts and alignment words of layouts.

#include "core/Exceptions.h"
#include "gui/ParseAlignment.h"
#include "gui/ParseMargin.h"
#include "support/ExpectThrowText.h"

#include <gtest/gtest.h>
#include <string>

namespace Corvanth
{
namespace
{

using Testing::ExpectThrowText;

// A margin text holds one value for the whole margin or four comma-separated ones. "_" keeps the
// side it stands for, so "_,X,_,DECORATION_MARGIN_L" turns 10, 20, 30, 40 into 10, 5, 30, 6.
TEST(ParseMarginTest, OneOrFourValuesWithNamesAndKeptSides)
{
    struct Case
    {
        const char* text;
        Thickness expected;
    };
    const Thickness start{10, 20, 30, 40};
    const Case cases[] = {
        {"4", {4, 4, 4, 4}},
        {"1,2,3,4", {1, 2, 3, 4}},
        {"_,X,_,DECORATION_MARGIN_L", {10, 5, 30, 6}},
        {"DECORATION_MARGIN_R", {6, 6, 6, 6}},
        {"_", {10, 20, 30, 40}},
        {"-1.5,+2,0,1e1", {-1.5f, 2, 0, 10}},
    };
    for (const Case& test : cases)
    {
        // ParseMargin changes its argument in place, so each case needs a fresh copy; otherwise
        // "_" would keep sides left by the case before.
        Thickness thickness = start;
        ParseMargin(test.text, thickness);
        EXPECT_EQ(thickness, test.expected) << test.text;
    }
}

// Two, zero or five values fail, and a trailing comma counts as an empty fourth value. Blanks are
// not trimmed, which is why "1, 2,3,4" fails.
TEST(ParseMarginTest, BadTextsFailAndLeaveEverySideAsItWas)
{
    // "1,2,3,bad" would have set three sides before failing if sides were stored one by one.
    const char* texts[] = {"1,2", "", "1,2,3,4,5", "1, 2,3,4", "1,2,3,bad", "1,2,3,", "abc"};
    for (const char* text : texts)
    {
        Thickness thickness{10, 20, 30, 40};
        ExpectThrowText<BadImageFormatException>([&] { ParseMargin(text, thickness); },
                                                 std::string("Invalid margin: ") + text);
        EXPECT_EQ(thickness, (Thickness{10, 20, 30, 40})) << text;
    }
}

TEST(AlignAttributesTest, WordsAreSplitAtCommasUntrimmedAndAlignBeatsTheAxisAttribute)
{
    const std::string fillLeft = "Fill,Left";
    AlignAttributes joined = ReadAlignAttributes(&fillLeft, nullptr, nullptr);
    EXPECT_TRUE(joined.stretch);
    EXPECT_TRUE(joined.hasHAlign);
    EXPECT_EQ(joined.hAlign, 0);
    EXPECT_FALSE(joined.hasVAlign);

    // The blank stays part of the second word, and " Left" is no known word: it is skipped without
    // an error while "Fill" still counts.
    const std::string blank = "Fill, Left";
    AlignAttributes spaced = ReadAlignAttributes(&blank, nullptr, nullptr);
    EXPECT_TRUE(spaced.stretch);
    EXPECT_FALSE(spaced.hasHAlign);

    const std::string hCenter = "HCenter,VFill";
    const std::string right = "Right";
    const std::string bottom = "Bottom";
    // HCenter gives 1 although the axis attribute asks for Right, which would be 2. VFill
    // stretches but names no vertical position, so Bottom still supplies vAlign.
    AlignAttributes both = ReadAlignAttributes(&hCenter, &right, &bottom);
    EXPECT_EQ(both.hAlign, 1);
    EXPECT_TRUE(both.vStretch);
    EXPECT_FALSE(both.stretch);
    EXPECT_TRUE(both.hasVAlign);
    EXPECT_EQ(both.vAlign, 2);

    AlignAttributes axisOnly = ReadAlignAttributes(nullptr, &right, nullptr);
    EXPECT_TRUE(axisOnly.hasHAlign);
    EXPECT_EQ(axisOnly.hAlign, 2);

    int value = -1;
    // Unknown words are passed over and the first known one decides: "x" is skipped and "Center"
    // gives 1 before "Top" is reached. Matching is case-sensitive, so "left" fails below.
    EXPECT_TRUE(ParseVerticalAlignment({"x", "Center", "Top"}, value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(ParseHorizontalAlignment({"left", "Top"}, value));
}

} // namespace
} // namespace Corvanth
