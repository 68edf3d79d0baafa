#include "core/SharedFunctions.h"

#include "core/Vector3f.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Corvanth;

TEST(SharedFunctionsTest, RoundGoesHalfAwayFromZero)
{
    struct Case
    {
        float in;
        float out;
    };
    const Case cases[] = {
        {2.5f, 3.0f},
        {-2.5f, -3.0f},
        {0.49f, 0.0f},
        {-0.5f, -1.0f},
        {-0.49f, -0.0f},
        {1.4999f, 1.0f},
        {7.0f, 7.0f},
        {-7.0f, -7.0f},
        // The sum is brought back to float before the floor, so the largest float below 0.5
        // rounds up (stored positions rely on these results).
        {0.49999997f, 1.0f},
        {-0.49999997f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        Vector3f rounded = Vector3f::Round({c.in, c.in, c.in});
        EXPECT_EQ(rounded, (Vector3f{c.out, c.out, c.out}));
        EXPECT_EQ(std::signbit(rounded.x), std::signbit(c.out));
    }
    // Zero takes the ceiling branch and becomes negative zero.
    Vector3f zero = Vector3f::Round({0.0f, 1.6f, -1.6f});
    EXPECT_TRUE(std::signbit(zero.x));
    EXPECT_EQ(zero, (Vector3f{0.0f, 2.0f, -2.0f}));
}

TEST(SharedFunctionsTest, PowFloatComputesInDouble)
{
    EXPECT_EQ(PowFloat(2.0f, 10.0f), 1024.0f);
    EXPECT_EQ(PowFloat(9.0f, 0.5f), 3.0f);
    EXPECT_EQ(PowFloat(0.5f, 2.2f), static_cast<float>(std::pow(0.5, static_cast<double>(2.2f))));
}

TEST(SharedFunctionsTest, StringEndsWithComparesTheLastBytes)
{
    EXPECT_TRUE(StringEndsWith("abc", "bc"));
    EXPECT_TRUE(StringEndsWith("abc", "abc"));
    EXPECT_TRUE(StringEndsWith("abc", ""));
    EXPECT_TRUE(StringEndsWith("", ""));
    EXPECT_FALSE(StringEndsWith("abc", "abcd"));
    EXPECT_FALSE(StringEndsWith("abc", "Bc"));
    EXPECT_FALSE(StringEndsWith("image.PNG", ".png"));
}
