/*
 * Checks that a float triple is written as text with near-integers shortened to integers, and that
 * separated text is read back into four floats.
 */
#include "game/model/values/FloatTexts.h"

#include <array>
#include <gtest/gtest.h>

namespace Corvanth::Testing
{
namespace
{

TEST(FloatTextsTest, TripleUsesTheFloatFormatter)
{
    EXPECT_EQ(Model::FormatFloatTriple(1, 0.5f, 0), "1, 0.500000, 0");
    EXPECT_EQ(Model::FormatFloatTriple(-2.00001f, 3, 1e-5f), "-2, 3, 0");
}

TEST(FloatTextsTest, GroupsReadUpToFourNumbers)
{
    // An empty field still takes a slot: " 2x,,-3" gives 2, 0, -3 and a padding 0.
    struct Case
    {
        const char* text;
        std::array<float, 4> values;
    } cases[] = {
        {"1;0;0;0.5", {1, 0, 0, 0.5f}}, {"0.25, 0.5,1", {0.25f, 0.5f, 1, 0}},
        {"1;2;3;4;5", {1, 2, 3, 4}},    {"", {0, 0, 0, 0}},
        {" 2x,,-3", {2, 0, -3, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Model::ParseFloatGroups(c.text), c.values) << c.text;
}

} // namespace
} // namespace Corvanth::Testing
